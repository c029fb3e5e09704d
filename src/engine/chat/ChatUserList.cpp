/*
 * Keeps the user list ordered by a case-insensitive comparison of decoded names. add finds its
 * place by binary search, and remove scans for an entry that matches a nick in one of several
 * ways. Both return the index they touched, so the window's list control can change in step.
 */
#include "ChatUserList.h"

#include <algorithm>

#include "DisplayText.h"

namespace irc {

QByteArray stripNickPrefix(const QByteArray& entry) {
  // With multi-prefix a names entry carries every status the user has
  // ("@+nick"); nicks never begin with one of these characters.
  qsizetype at = 0;
  while (at < entry.size() && QByteArrayView("@!%*+").contains(entry[at])) ++at;
  return entry.mid(at);
}

namespace {

int compareNoCase(const QByteArray& a, const QByteArray& b) {
  return displayText(a).compare(displayText(b), Qt::CaseInsensitive);
}

}  // namespace

int ChatUserList::add(const QByteArray& name) {
  // upper_bound places a name after any equal ones: adding "Bob" to ["bob"] returns index 1.
  const auto at = std::upper_bound(names_.begin(), names_.end(), name,
                                   [](const QByteArray& a, const QByteArray& b) { return compareNoCase(a, b) < 0; });
  const int index = int(at - names_.begin());
  names_.insert(index, name);
  return index;
}

int ChatUserList::remove(const QByteArray& nick) {
  int found = -1;
  for (int i = 0; i < names_.size() && found < 0; ++i)
    if (compareNoCase(names_[i], nick) == 0) found = i;
  // The second pass runs only when the first found nothing; it scans from the end and compares
  // bytes exactly, for entries such as "@bob".
  for (int i = int(names_.size()) - 1; i >= 0 && found < 0; --i)
    if (names_[i].mid(1, 100) == nick || stripNickPrefix(names_[i]) == nick) found = i;
  if (found >= 0) names_.removeAt(found);
  return found;
}

}  // namespace irc

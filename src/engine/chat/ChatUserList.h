// The chat's user list: names as the server gives them (status characters
// such as "@" kept), sorted ascending ignoring case, never de-duplicated.
// The window's list control mirrors it through the indexes returned.
#pragma once

#include <QByteArray>
#include <QList>

namespace irc {

// The name without its leading status characters ("@", "!", "%", "*", "+").
QByteArray stripNickPrefix(const QByteArray& entry);

class ChatUserList {
 public:
  // Inserts name after every entry that sorts before or equal to it;
  // returns its index.
  int add(const QByteArray& name);
  // Removes the first entry equal to nick ignoring case, else the last whose
  // text from the second character on (at most 100 characters), or after
  // all its status characters, equals nick;
  // returns the index removed, or -1 when none matched.
  int remove(const QByteArray& nick);
  void clear() { names_.clear(); }
  const QList<QByteArray>& names() const { return names_; }

 private:
  QList<QByteArray> names_;
};

}  // namespace irc

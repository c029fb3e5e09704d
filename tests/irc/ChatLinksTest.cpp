// Web addresses and the user's nick in chat lines: tables of lines.
#include <gtest/gtest.h>

#include "ChatLinks.h"

using irc::findLinks;
using irc::LinkSpan;

// Each span is a start, a length and the address as written; in the first row, "see " puts the
// start at 4 and the address is 26 characters long. The rows pin these rules: only http and https
// count, the scheme must begin a word, and a host must follow. Trailing sentence punctuation and
// an unbalanced bracket are left out, while balanced brackets stay.
TEST(FindLinks, FindsWebAddressesAndNothingElse) {
  struct Case {
    const char* name;
    QString text;
    QList<LinkSpan> links;
  };
  const Case cases[] = {
      {"plain address", "see http://example.org/a?b=1#c now", {{4, 26, "http://example.org/a?b=1#c"}}},
      {"https, scheme in capitals", "HTTPS://Example.org/X", {{0, 21, "HTTPS://Example.org/X"}}},
      {"two addresses", "http://a.de und https://b.de", {{0, 11, "http://a.de"}, {16, 12, "https://b.de"}}},
      {"sentence punctuation after it",
       "Schau: http://a.de/x. Oder http://b.de, ja? (http://c.de)",
       {{7, 13, "http://a.de/x"}, {27, 11, "http://b.de"}, {45, 11, "http://c.de"}}},
      {"balanced brackets stay", "http://w.org/Foo_(bar)", {{0, 22, "http://w.org/Foo_(bar)"}}},
      {"unbalanced bracket goes", "[http://w.org/x]", {{1, 14, "http://w.org/x"}}},
      {"angle brackets and quotes end it",
       "<http://a.de/x> \"http://b.de\"",
       {{1, 13, "http://a.de/x"}, {17, 11, "http://b.de"}}},
      {"formatting code ends it", "http://a.de/\x02x\x02", {{0, 12, "http://a.de/"}}},
      {"control mark ends it", QStringLiteral("http://a.de/x\u240Dy"), {{0, 13, "http://a.de/x"}}},
      {"tab ends it", "http://a.de/x\tmore", {{0, 13, "http://a.de/x"}}},
      {"umlauts stay as written",
       QStringLiteral("http://b\u00fccher.de/\u00e4"),
       {{0, 18, QStringLiteral("http://b\u00fccher.de/\u00e4")}}},
      {"percent escapes stay as written", "http://a.de/%20x", {{0, 16, "http://a.de/%20x"}}},
      {"other schemes", "javascript:alert(1) file:///etc/passwd ftp://a.de mailto:x@y.de", {}},
      {"no scheme", "www.example.org", {}},
      {"scheme inside a word", "xhttp://a.de", {}},
      {"no host", "http:// http:///x https://?q", {}},
      {"javascript behind the scheme is only a host",
       "http://javascript:alert(1)",
       {{0, 26, "http://javascript:alert(1)"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(findLinks(c.text), c.links);
  }
}

// namesNick matches the nick only as a whole word under IRC case rules, where {}|^ and []\~ count
// as the same letters. Nick characters such as _, - and | next to it break the word. A later
// whole-word occurrence still counts, and an empty nick matches nothing.
TEST(NamesNick, WholeWordIgnoringIrcCase) {
  struct Case {
    const char* name;
    QString text;
    QString nick;
    bool named;
  };
  const Case cases[] = {
      {"alone", "alice", "alice", true},
      {"addressed", "Alice: hallo", "alice", true},
      {"in a sentence", "hallo ALICE, wie geht's?", "alice", true},
      {"IRC capitals of {}|^", "hi [foo]\\~", "{FOO}|^", true},
      {"part of a longer nick", "alicebob", "alice", false},
      {"nick characters around it", "alice_ und -alice und alice|away", "alice", false},
      {"second occurrence is a word", "malice, alice", "alice", true},
      {"other nick", "bob", "alice", false},
      {"empty nick", "hallo", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(irc::namesNick(c.text, c.nick), c.named);
  }
}

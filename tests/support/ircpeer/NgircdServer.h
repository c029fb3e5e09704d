// The real ngircd on 127.0.0.1, on a free port, with the loopback test
// configuration: a MOTD or none (then it answers 422), and ident queries on
// or off (with them on it resolves the client's name and asks port 113 of
// the client's address before it welcomes the client). start() returns once
// the server accepts connections; the destructor stops it.
#pragma once

#include <QByteArray>
#include <QList>

#include "RealPeers.h"

namespace ircpeer {

struct NgircdOptions {
  bool motd = true;
  bool ident = false;
};

class NgircdServer : public sockpeers::RealServer {
 public:
  explicit NgircdServer(NgircdOptions options = {}) : options_(options) {}

  // False with error() when ngircd is missing or does not come up.
  bool start();
  // The lines of the MOTD file (when there is one).
  static QList<QByteArray> motdLines();

 private:
  NgircdOptions options_;
};

}  // namespace ircpeer

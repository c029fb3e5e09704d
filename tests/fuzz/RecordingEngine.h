// The IRC engine with its socket replaced by a record of every line it
// would send, and the check that each of them is one whole IRC line.
#pragma once

#include <QByteArray>
#include <QList>

#include "FuzzSupport.h"
#include "IrcClient.h"

namespace fuzz {

class RecordingEngine : public IrcClient {
 public:
  QList<QByteArray> sent;

  // Every line sent ends in CR LF and holds no other CR, LF or NUL: the
  // server would otherwise read a second command out of it.
  void checkSentLines() const {
    for (const QByteArray& line : sent) {
      FUZZ_CHECK(line.endsWith("\r\n"));
      const QByteArrayView body = QByteArrayView(line).chopped(2);
      FUZZ_CHECK(!body.contains('\r') && !body.contains('\n') && !body.contains('\0'));
    }
  }

 protected:
  void transmit(const QByteArray& bytes) override { sent.append(bytes); }
};

}  // namespace fuzz

// Who is at the other end of a local (Unix domain) socket.
#pragma once

#include <QtGlobal>

// Whether the process connected on socketDescriptor runs as this program's
// user. The socket's file mode keeps others out only where the file system
// honours it and the caller is not root; this asks the kernel instead.
bool peerIsThisUser(qintptr socketDescriptor);
// The id of the process connected on socketDescriptor; 0 when unknown.
qint64 peerProcessId(qintptr socketDescriptor);

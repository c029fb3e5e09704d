/*
 * Both queries read the kernel's SO_PEERCRED record of the connected socket; when it cannot be
 * read whole, the peer counts as another user and its process id as 0.
 */
#include "LocalPeer.h"

#include <sys/socket.h>
#include <unistd.h>

namespace {
// The kernel's record of the peer, taken when it connected.
bool peerCredentials(qintptr socketDescriptor, ucred& peer) {
  socklen_t size = sizeof peer;
  return getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer;
}
}  // namespace

bool peerIsThisUser(qintptr socketDescriptor) {
  ucred peer{};
  return peerCredentials(socketDescriptor, peer) && peer.uid == geteuid();
}

qint64 peerProcessId(qintptr socketDescriptor) {
  ucred peer{};
  return peerCredentials(socketDescriptor, peer) ? peer.pid : 0;
}

#include "ClientSocket.h"

ClientSocket::ClientSocket(QObject* AOwner) : LineSocket(AOwner) {}

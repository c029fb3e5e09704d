/*
 * Builds the program's socket component; all its behaviour comes from the LineSocket layer beneath
 * it.
 */
#include "ClientSocket.h"

ClientSocket::ClientSocket(QObject* aOwner) : LineSocket(aOwner) {}

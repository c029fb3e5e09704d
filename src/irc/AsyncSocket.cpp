/*
 * The program's socket: a TCustomLineSocket with nothing added.
 */
#include "AsyncSocket.h"

TAsyncSocket::TAsyncSocket(QObject* AOwner) : TCustomLineSocket(AOwner) {}

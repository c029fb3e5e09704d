// System error numbers as the program shows them (the WinSock numbering the
// chat has always reported: 10061 connection refused, ...) and their texts.
#pragma once

#include <QString>

// errno value -> the program's error number (errno itself when unknown).
int WSocketErrorFromErrno(int Errno);
// getaddrinfo() result -> the resolver numbers 11001..11004.
int WSocketErrorFromResolver(int GaiError);
// Description of an error number ("Not a WinSock error" for unknown ones).
QString WSocketErrorDesc(int Error);
// "Error <code> in function <SockFunc>" CR LF <description>.
QString WSocketErrorMsg(int Error, const QString& SockFunc);

// System error numbers as the program shows them (the WinSock numbering the
// chat has always reported: 10061 connection refused, ...) and their texts.
#pragma once

#include <QString>

// errno value -> the program's error number (errno itself when unknown).
int wSocketErrorFromErrno(int Errno);
// getaddrinfo() result -> the resolver numbers 11001..11004.
int wSocketErrorFromResolver(int gaiError);
// Description of an error number ("Not a WinSock error" for unknown ones).
QString wSocketErrorDesc(int error);
// "Error <code> in function <SockFunc>" CR LF <description>.
QString wSocketErrorMsg(int error, const QString& sockFunc);

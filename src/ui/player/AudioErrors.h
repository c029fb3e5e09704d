// Texts of the audio library's error codes, as the player shows them.
#pragma once

#include <QByteArray>

// The library's text of code; codes without a text read "Unbekannter Fehler".
QByteArray audioErrorMessage(int code);
// "[ #<code>: <text> ]"
QByteArray audioErrorText(int code);

// Texts of the audio library's error codes, as the player shows them.
#pragma once

#include <QByteArray>
#include <array>

// Indexed by the error code 0 to 37.
extern const std::array<const char*, 38> AudioErrorTexts;

// The table text of code; codes without a text read "Unbekannter Fehler".
QByteArray AudioErrorMessage(int code);
// "[ #<code>: <text> ]"
QByteArray AudioErrorText(int code);

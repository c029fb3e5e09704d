/*
 * Maps audio error codes to texts, with a fixed fallback, and wraps them as "[ #code: text ]".
 */
#include "AudioErrors.h"

#include "AudioErrorText.h"

QByteArray audioErrorMessage(int code) {
  const char* text = audioErrorCodeText(code);
  return text ? QByteArray(text) : QByteArray("Unbekannter Fehler");
}

QByteArray audioErrorText(int code) { return "[ #" + QByteArray::number(code) + ": " + audioErrorMessage(code) + " ]"; }

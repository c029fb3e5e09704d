#include "AudioErrors.h"

#include "AudioErrorText.h"

QByteArray AudioErrorMessage(int code) {
  const char* text = AudioErrorCodeText(code);
  return text ? QByteArray(text) : QByteArray("Unbekannter Fehler");
}

QByteArray AudioErrorText(int code) {
  return "[ #" + QByteArray::number(code) + ": " + AudioErrorMessage(code) + " ]";
}

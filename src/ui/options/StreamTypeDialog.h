// The stream-selection question asked by the first Play: which kind of
// internet connection the user has. Each button closes it with its result.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class StreamTypeDialog : public QDialog {
  Q_OBJECT

 public:
  // Results of exec().
  enum Result { ResultDsl = 1, ResultModem = 2, ResultNone = 3 };

  explicit StreamTypeDialog(QWidget* parent = nullptr);

  QLabel* picture;
  QLabel* questionLabel;
  QPushButton* dslButton;    // "DSL"
  QPushButton* modemButton;  // "Modem-ISDN"
  QPushButton* noneButton;   // "Keine"
};

// AboutWindow: what the player is, the station with a link to its homepage and
// its logo (kvrlg.jpg in the program folder), the program's links, the
// libraries it stands on and their licences. Shown on request, hidden on
// close.
#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

class LinkLabel;

class AboutWindow : public QWidget {
  Q_OBJECT

 public:
  explicit AboutWindow(QWidget* parent = nullptr);

  QLabel* Image1;
  QFrame* Panel1;
  QPlainTextEdit* Memo1;
  LinkLabel* l_radiopage;
  LinkLabel* l_homepage;
  LinkLabel* l_forum;
  QPushButton* dxButton1;
  QPushButton* b_licences;
  QLabel* i_radiologo;

  // The description, line by line.
  static QStringList DescriptionLines();
  // The licence notices of the libraries the program uses.
  static QString LicenceText();

  void dxButton1Click();
  void b_licencesClick();

 signals:
  void CreditsRequested();

 private:
  void FormCreate();
};

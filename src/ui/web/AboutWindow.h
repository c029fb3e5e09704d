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

  QLabel* banner;
  QFrame* frame;
  QPlainTextEdit* descriptionView;
  LinkLabel* stationLink;
  LinkLabel* homepageLink;
  LinkLabel* forumLink;
  QPushButton* okButton;
  QPushButton* licencesButton;
  QLabel* stationLogo;

  // The description, line by line.
  static QStringList descriptionLines();
  // The licence notices of the libraries the program uses.
  static QString licenceText();

  void onOkClicked();
  void onLicencesClicked();

 signals:
  void creditsRequested();

 private:
  void setUp();
};

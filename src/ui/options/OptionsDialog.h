// OptionsDialog: the options dialog. Each showing reloads every field from
// kvconfig.ini and kvurls.ini; OK writes them back, Abbrechen puts back the
// skin that was stored when the dialog was shown. Closing only hides it.
// What the other windows must do about it is said through signals.
#pragma once

#include "ui_OptionsDialog.h"

#include <QButtonGroup>
#include <QByteArray>
#include <QPixmap>
#include <QWidget>

class OptionsDialog : public QWidget, public Ui::OptionsDialog {
  Q_OBJECT

 public:
  explicit OptionsDialog(QWidget* parent = nullptr);

  // The radio groups' items: 0 "DSL", 1 "Modem / ISDN".
  QButtonGroup* autoplayButtons;
  QButtonGroup* playButtons;

  // The skin last chosen in the list, and the one stored at showing.
  QByteArray selectedSkin;
  QByteArray skinAtShow;
  // Whether the preview is fitted into its box (else natural size).
  bool previewFitted = true;

  void onShown();
  void onAutoplayToggled();
  void onStreamUrlsClicked();
  void onSkinSelected();
  void onSkinPreviewClicked();
  void onApplySkinClicked();
  void onCancelClicked();
  void onOkClicked();
  void onAboutClicked();

 signals:
  // "Skin übernehmen" and "Abbrechen": the main window shows this skin now.
  void skinApplied(const QByteArray& name);
  // OK wrote the settings: the main window and the chat read them again.
  void settingsSaved();
  // "Info...": the about window.
  void aboutRequested();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showPreview();
  // The bytes to store for a field: what was read when the text is
  // unchanged (so bytes that are not UTF-8 survive), else the text as UTF-8.
  QByteArray fieldBytes(const QLineEdit* field) const;
  void setField(QLineEdit* field, const QByteArray& bytes);

  QPixmap preview_;
  QHash<const QLineEdit*, QByteArray> read_;
};

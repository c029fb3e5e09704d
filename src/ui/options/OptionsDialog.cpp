/*
 * Edits the program's settings in a form built by setupUi. Every time the program shows the
 * dialog, onShown reloads all controls from ProgramSettings and StationUrls and lists the skin
 * folders. Text fields remember the bytes they were loaded from in read_, so fieldBytes returns an
 * untouched field unchanged. OK checks all text fields, writes both files or restores the settings
 * file, then emits settingsSaved. Apply only emits skinApplied, and Cancel emits it again with the
 * skin from when the dialog was shown, so a skin that was only tried is taken back.
 */
#include "OptionsDialog.h"

#include "Config.h"
#include "DisplayText.h"
#include "MessageBox.h"
#include "ProgramFolder.h"
#include "Skin.h"
#include "WindowPlacement.h"

#include <QDir>
#include <QFile>
#include <QMouseEvent>

namespace {

const QString kCaption = QStringLiteral("Optionen");

// kvinfo.txt is read up to this size.
constexpr qint64 kMaxSkinInfoBytes = 64 * 1024;

// The skin folders live in "skins" under the program folder.
QDir skinsFolder() { return QDir(ProgramFolder::file(QStringLiteral("skins"))); }

// Checks item `index` of the group; any other index checks none.
void selectItem(QButtonGroup* group, int index) {
  // An exclusive group will not let its checked button be unchecked, so exclusivity is off while
  // the buttons are set. With index -1 every button is left unchecked.
  group->setExclusive(false);
  for (QAbstractButton* button : group->buttons()) button->setChecked(group->id(button) == index);
  group->setExclusive(true);
}

}  // namespace

OptionsDialog::OptionsDialog(QWidget* parent) : QWidget(parent, Qt::Dialog) {
  setupUi(this);
  setFixedSize(size());
  centreOnScreen(this);
  pages->setCurrentIndex(0);

  // In both groups id 0 is the DSL button and id 1 the modem button; checkedId gives -1 when
  // neither is checked.
  const auto items = [this](QRadioButton* dsl, QRadioButton* modem) {
    auto* group = new QButtonGroup(this);
    group->addButton(dsl, 0);
    group->addButton(modem, 1);
    return group;
  };
  autoplayButtons = items(autoplayDslRadio, autoplayModemRadio);
  playButtons = items(playDslRadio, playModemRadio);

  skinPreview->setCursor(Qt::PointingHandCursor);
  skinPreview->installEventFilter(this);
  streamUrlsGroup->installEventFilter(this);
  // The long caption of the volume check box wraps in a label of its own; a
  // click on it ticks the box as a click on a caption does.
  volumeClickLabel->installEventFilter(this);
  // The label's shortcut key, if it has one, moves focus to the check box.
  volumeClickLabel->setBuddy(volumeClickCheck);

  // Screen readers name each control by its caption or its hint.
  volumeClickCheck->setAccessibleName(volumeClickLabel->text());
  dslStreamEdit->setAccessibleName(dslStreamLabel->text());
  modemStreamEdit->setAccessibleName(modemStreamLabel->text());
  socksServerEdit->setAccessibleName(socksServerLabel->text());
  socksPortEdit->setAccessibleName(socksPortLabel->text());
  socksPasswordEdit->setAccessibleName(socksPasswordLabel->text());
  chatTlsCheck->setAccessibleName(chatTlsCheck->text());
  highlightCheck->setAccessibleName(highlightCheck->text());
  saslAccountEdit->setAccessibleName(saslGroup->title() + QStringLiteral(": ") + saslAccountLabel->text());
  saslPasswordEdit->setAccessibleName(saslGroup->title() + QStringLiteral(": ") + saslPasswordLabel->text());
  skinList->setAccessibleName(skinsGroup->title());
  skinInfoView->setAccessibleName(skinInfoGroup->title());
  skinPreview->setAccessibleName(skinPreview->toolTip());
  skinPreviewScroll->setAccessibleName(skinPreview->toolTip());

  connect(autoplayCheck, &QCheckBox::clicked, this, &OptionsDialog::onAutoplayToggled);
  connect(skinList, &QListWidget::itemSelectionChanged, this, &OptionsDialog::onSkinSelected);
  connect(applySkinButton, &QPushButton::clicked, this, &OptionsDialog::onApplySkinClicked);
  connect(cancelButton, &QPushButton::clicked, this, &OptionsDialog::onCancelClicked);
  connect(okButton, &QPushButton::clicked, this, &OptionsDialog::onOkClicked);
  connect(aboutButton, &QPushButton::clicked, this, &OptionsDialog::onAboutClicked);
}

void OptionsDialog::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous shows come from the window system, for example when the dialog is restored from
  // minimised; only a show made by the program reloads, so unsaved edits survive a restore.
  if (!event->spontaneous()) onShown();
}

bool OptionsDialog::eventFilter(QObject* watched, QEvent* event) {
  // Only a left-button release counts, on any of the three watched widgets. A click on the stream
  // group unlocks its two address fields.
  if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (watched == skinPreview)
      onSkinPreviewClicked();
    else if (watched == streamUrlsGroup)
      onStreamUrlsClicked();
    else if (watched == volumeClickLabel)
      volumeClickCheck->toggle();
  }
  // The event always goes on, so the watched widgets still get their own handling.
  return QWidget::eventFilter(watched, event);
}

void OptionsDialog::setField(QLineEdit* field, const QByteArray& bytes) {
  read_[field] = bytes;
  field->setText(displayText(bytes));
}

QByteArray OptionsDialog::fieldBytes(const QLineEdit* field) const {
  const QByteArray read = read_.value(field);
  // Example: for loaded bytes b, the field shows displayText(b). If that text is unchanged, b is
  // returned exactly as read, whatever displayText made of it; once edited, the new text is
  // returned as UTF-8.
  return field->text() == displayText(read) ? read : field->text().toUtf8();
}

void OptionsDialog::onShown() {
  const ProgramSettings config(ProgramFolder::path());
  showAtStartCheck->setChecked(config.showAtStart());
  volumeClickCheck->setChecked(config.volumeByMouse());
  reconnectCheck->setChecked(config.reconnect());
  titleNotificationCheck->setChecked(config.titleNotification());
  const int autoPlay = config.streamAutoPlay();
  // A negative value means autoplay is off: the group is disabled, no button is checked and the
  // check box is cleared.
  autoplayGroup->setEnabled(autoPlay >= 0);
  selectItem(autoplayButtons, autoPlay);
  autoplayCheck->setChecked(autoplayGroup->isEnabled());
  selectedSkin = config.skinForOptions();
  // skinAtShow is what Cancel emits to take back a skin tried with Apply.
  skinAtShow = selectedSkin;
  selectItem(playButtons, config.playChoiceForOptions());
  setField(socksServerEdit, config.socksServer());
  setField(socksPortEdit, config.socksPort());
  setField(socksPasswordEdit, config.socksPassword());
  chatTlsCheck->setChecked(config.chatTls());
  setField(saslAccountEdit, config.saslAccount());
  setField(saslPasswordEdit, config.saslPassword());
  highlightCheck->setChecked(config.chatHighlight());

  const StationUrls urls(ProgramFolder::path());
  setField(dslStreamEdit, urls.dslForOptions().value_or(QByteArray()));
  setField(modemStreamEdit, urls.modemForOptions().value_or(QByteArray()));

  // Clearing and reselecting do not reach onSkinSelected; it runs once at the end instead.
  const QSignalBlocker quiet(skinList);
  skinList->clear();
  const QDir skins = skinsFolder();
  const QStringList names = skins.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                            QDir::Name | QDir::IgnoreCase);
  for (const QString& name : names)
    if (!name.startsWith(QLatin1Char('.')) && QFile::exists(skins.filePath(name + QStringLiteral("/kvskin.bmp"))))
      skinList->addItem(name);
  const QString selected = displayText(selectedSkin);
  for (int row = 0; row < skinList->count(); ++row)
    if (skinList->item(row)->text().compare(selected, Qt::CaseInsensitive) == 0) {
      skinList->setCurrentRow(row);
      break;
    }
  onSkinSelected();
}

void OptionsDialog::onAutoplayToggled() { autoplayGroup->setEnabled(autoplayCheck->isChecked()); }

void OptionsDialog::onStreamUrlsClicked() {
  dslStreamEdit->setReadOnly(false);
  modemStreamEdit->setReadOnly(false);
}

void OptionsDialog::onSkinSelected() {
  const QListWidgetItem* item = skinList->currentItem();
  // A current item can exist without being selected; both cases count as no skin.
  if (!item || !item->isSelected()) {
    preview_ = QPixmap();
    skinPreview->clear();
    skinInfoView->clear();
    return;
  }
  // The name is converted to the file system's 8-bit form, which is what the settings keep.
  selectedSkin = QFile::encodeName(item->text());
  const QDir skin(skinsFolder().filePath(item->text()));
  // The picture the window would take, with the same limits; what it
  // refuses shows no preview.
  QString problem;
  // The problem text goes unused; a picture that is refused gives a null pixmap, and showPreview
  // then clears the preview.
  preview_ = QPixmap::fromImage(readSkinPicture(skin.filePath(QStringLiteral("kvskin.bmp")), &problem));
  showPreview();
  // A skin without a description shows an empty one; a description is a
  // few lines, so only its beginning is read.
  QFile info(skin.filePath(QStringLiteral("kvinfo.txt")));
  skinInfoView->setPlainText(info.open(QIODevice::ReadOnly) ? displayText(info.read(kMaxSkinInfoBytes)) : QString());
}

void OptionsDialog::onSkinPreviewClicked() {
  // Each click switches between the fitted picture and its actual size.
  previewFitted = !previewFitted;
  showPreview();
}

void OptionsDialog::showPreview() {
  if (preview_.isNull()) {
    skinPreview->clear();
    return;
  }
  // A resizable label follows the viewport for the fitted picture; otherwise the label keeps the
  // picture's size and the scroll area scrolls.
  skinPreviewScroll->setWidgetResizable(previewFitted);
  if (previewFitted) {
    // Example: an 800 × 600 picture in a 400 × 400 viewport is shown at 400 × 300.
    skinPreview->setPixmap(
        preview_.scaled(skinPreviewScroll->maximumViewportSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
  } else {
    skinPreview->setPixmap(preview_);
    skinPreview->resize(preview_.size());
  }
}

void OptionsDialog::onApplySkinClicked() {
  const QListWidgetItem* item = skinList->currentItem();
  if (!item || !item->isSelected()) return;
  selectedSkin = QFile::encodeName(item->text());
  // Applying only changes the skin in the running program; it is written to the settings file only
  // by OK.
  emit skinApplied(selectedSkin);
}

void OptionsDialog::onCancelClicked() {
  // Emitted even when no skin was applied, which sets the skin from when the dialog was shown
  // again.
  emit skinApplied(skinAtShow);
  hide();
}

void OptionsDialog::onOkClicked() {
  OptionsSettings settings;
  settings.showAtStart = showAtStartCheck->isChecked();
  settings.volumeByMouse = volumeClickCheck->isChecked();
  settings.reconnect = reconnectCheck->isChecked();
  settings.titleNotification = titleNotificationCheck->isChecked();
  // -1 is stored when autoplay is off; otherwise 0 or 1, or -1 if no button is checked.
  settings.streamAutoPlay = autoplayGroup->isEnabled() ? autoplayButtons->checkedId() : -1;
  settings.skin = selectedSkin;
  settings.playChoice = playButtons->checkedId();
  settings.socksServer = fieldBytes(socksServerEdit);
  settings.socksPort = fieldBytes(socksPortEdit);
  settings.socksPassword = fieldBytes(socksPasswordEdit);
  settings.chatTls = chatTlsCheck->isChecked();
  settings.saslAccount = fieldBytes(saslAccountEdit);
  settings.saslPassword = fieldBytes(saslPasswordEdit);
  settings.chatHighlight = highlightCheck->isChecked();
  const QByteArray dsl = fieldBytes(dslStreamEdit);
  const QByteArray modem = fieldBytes(modemStreamEdit);

  // A line break would end the value early and make the rest a line of its
  // own in the file: such a value is refused before anything is written.
  const std::pair<const QLineEdit*, const QLabel*> fields[] = {
      {dslStreamEdit, dslStreamLabel},         {modemStreamEdit, modemStreamLabel},
      {socksServerEdit, socksServerLabel},     {socksPortEdit, socksPortLabel},
      {socksPasswordEdit, socksPasswordLabel}, {saslAccountEdit, saslAccountLabel},
      {saslPasswordEdit, saslPasswordLabel}};
  for (const auto& [field, caption] : fields) {
    const QByteArray bytes = fieldBytes(field);
    // A NUL byte is refused as well. The check stops at the first bad field, so the message names
    // only that field.
    if (bytes.contains('\r') || bytes.contains('\n') || bytes.contains('\0')) {
      showMessageBox(this, QMessageBox::Warning, kCaption,
                     QStringLiteral("Das Feld \"%1\" enthält einen Zeilenumbruch und kann so nicht gespeichert "
                                    "werden.\n\nEs wurde nichts gespeichert.")
                         .arg(caption->text()));
      return;
    }
  }

  // Both files or neither: when the link file cannot be written, the
  // settings file gets back what it held.
  ProgramSettings config(ProgramFolder::path());
  StationUrls urls(ProgramFolder::path());
  // The snapshot is taken before either file is written, so restoreBytes can put back what the
  // settings file held.
  const std::optional<QByteArray> configBefore = config.file().fileBytes();
  QString failure;
  // The settings file is written first; if that fails, the link file is never touched.
  if (!config.setOptions(settings)) {
    failure = QDir::toNativeSeparators(config.path()) + QLatin1Char('\n') + config.errorString();
  } else if (!urls.setStreams(dsl, modem)) {
    failure = QDir::toNativeSeparators(urls.path()) + QLatin1Char('\n') + urls.errorString();
    // If the restore fails too, its error is added to the message, and the settings file may hold
    // the new values.
    if (!config.file().restoreBytes(configBefore)) failure += QLatin1Char('\n') + config.errorString();
  }
  if (!failure.isEmpty()) {
    showMessageBox(this, QMessageBox::Warning, kCaption,
                   QStringLiteral("Die Einstellungen konnten nicht gespeichert werden!\n\n") + failure);
    return;
  }
  emit settingsSaved();
  // The dialog hides only after both files are written; on any failure it stays open with the
  // user's entries.
  hide();
}

void OptionsDialog::onAboutClicked() { emit aboutRequested(); }

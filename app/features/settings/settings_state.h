// The state behind the settings screen: the stored values its controls show, and the writes
// its controls start. Every write goes through AppStatePersistence::updateValue at once,
// except the split characters, whose keystrokes are coalesced.
//
// The catalogue watches the grouping flag and the split characters itself and loads again when
// either changes, so the handlers here do not invalidate it as well (that loaded it twice).
// Typing in the split-characters field writes once the typing pauses, so the catalogue loads
// once per pause rather than once per keystroke.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <optional>

#include "platform/reactive/reactive.h"

namespace sorvella {

class SettingsState : public QObject {
  Q_OBJECT
  QML_ELEMENT

  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(bool groupByAlbumArtist READ groupByAlbumArtist NOTIFY changed)
  Q_PROPERTY(bool splitTags READ splitTags NOTIFY changed)
  // The stored characters when the page was built ("" when none): the field's first text.
  Q_PROPERTY(QString initialSplitCharacters READ initialSplitCharacters NOTIFY
                 initialSplitCharactersChanged)
  Q_PROPERTY(int albumGridSize READ albumGridSize NOTIFY changed)
  // The stored theme, "system" when none; any other text selects no radio button.
  Q_PROPERTY(QString theme READ theme NOTIFY changed)
  // The stored colour text, "" when none.
  Q_PROPERTY(QString themeColor READ themeColor NOTIFY changed)
  Q_PROPERTY(QVariantList themeColors READ themeColors CONSTANT)
  Q_PROPERTY(QString splitCharactersHint READ splitCharactersHint CONSTANT)
  // Why the field's text is no valid set of split characters ("" when it is one); such a text is
  // not stored.
  Q_PROPERTY(
      QString splitCharactersError READ splitCharactersError NOTIFY splitCharactersErrorChanged)

 public:
  explicit SettingsState(QObject* parent = nullptr,
                         platform::ProviderContainer* container = nullptr);
  ~SettingsState() override;

  // How long typing must pause before the split characters are stored.
  static constexpr int kSplitCharactersPauseMs = 400;

  bool loaded() const { return settings_.has_value(); }
  bool groupByAlbumArtist() const;
  bool splitTags() const;
  QString initialSplitCharacters() const { return initialSplitCharacters_.value_or(QString()); }
  int albumGridSize() const;
  QString theme() const;
  QString themeColor() const;
  QVariantList themeColors() const;
  QString splitCharactersHint() const;
  QString splitCharactersError() const { return splitCharactersError_; }

  // The sixteen swatches, row by row: shade 500 of the Material palette's hues.
  static const QList<QColor>& swatchColors();

  Q_INVOKABLE void setGroupByAlbumArtist(bool checked);
  Q_INVOKABLE void setSplitTags(bool checked);
  // Every edit of the split-characters field; stored (trimmed, or null when blank) after a pause,
  // unless it is no valid set of characters.
  Q_INVOKABLE void editSplitCharacters(const QString& text);
  // Stores a pending edit of the split characters now.
  Q_INVOKABLE void flushSplitCharacters();
  Q_INVOKABLE void setAlbumGridSize(double value);
  Q_INVOKABLE void selectTheme(const QString& value);
  Q_INVOKABLE void selectColor(const QColor& color);
  Q_INVOKABLE QString hexOf(const QColor& color) const;

 signals:
  void changed();
  void initialSplitCharactersChanged();
  void splitCharactersErrorChanged();

 private:
  struct Shown {
    qint64 groupByAlbumArtist = 1;
    qint64 splitTags = 1;
    std::optional<QString> splitTagsCharacters;
    std::optional<qint64> albumGridSize;
    std::optional<QString> theme;
    std::optional<QString> themeColor;
    bool operator==(const Shown&) const = default;
  };
  void show(const std::optional<Shown>& shown);

  platform::ProviderContainer* container_;
  platform::Subscription subscription_;
  std::optional<Shown> settings_;
  std::optional<QString> initialSplitCharacters_;
  QTimer splitCharactersPause_;
  std::optional<QString> pendingSplitCharacters_;
  QString splitCharactersError_;
  void checkSplitCharacters(const QString& text);
};

}  // namespace sorvella

/*
 * Turns a column into its label and a track's field into cell text. `label` gives the base
 * wording, and the header and chooser labels only change its capitals. `text` picks the field for
 * a column and leaves an absent value empty. Dates go through `dateText`, which pairs a pattern
 * worked out once with the default locale.
 */
#include "features/tracks_table/tracks_table_cells.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include "db/track_display.h"
#include "db/track_ratings.h"
#include "providers/tracks_table/tracks_table_index.h"

namespace sorvella {

namespace {

// An absent number gives empty text, while a stored 0 is shown as "0".
QString number(const std::optional<qint64>& v) {
  return v ? QString::number(*v) : QString();
}

// The day, abbreviated month and year in the default locale's order ("Mar 4, 2024",
// "4. März 2024"): its long date pattern without the weekday and with the short month name.
const QString& dateFormat() {
  // Worked out on the first call only: a default locale set later changes the names `dateText`
  // writes but not this pattern.
  static const QString format = [] {
    QString f = QLocale().dateFormat(QLocale::LongFormat);
    // The weekday goes with its comma or full stop and the spaces after it: "dddd, MMMM d, yyyy"
    // becomes "MMMM d, yyyy", then "MMM d, yyyy" below.
    f.remove(QRegularExpression(QStringLiteral("d{4}[,.]?\\s*")));
    f.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return f.trimmed();
  }();
  return format;
}

}  // namespace

QString TracksTableCells::label(TrackTableColumn column) {
  switch (column) {
    case TrackTableColumn::discNumber:
      return QStringLiteral("disc");
    case TrackTableColumn::trackNumber:
      return QStringLiteral("#");
    case TrackTableColumn::lastModified:
      return QStringLiteral("modified");
    case TrackTableColumn::mostPlayed:
      return QStringLiteral("plays");
    case TrackTableColumn::sampleRate:
      return QStringLiteral("sample rate");
    case TrackTableColumn::duration:
      return QStringLiteral("time");
    default:
      return trackTableColumnName(column);
  }
}

QString TracksTableCells::headerLabel(TrackTableColumn column) {
  QStringList words = label(column).split(u' ');
  for (QString& w : words) {
    // Two spaces in a row would split into an empty word, which has no first letter to change; the
    // join puts the spaces back.
    if (!w.isEmpty()) w[0] = w[0].toUpper();
  }
  return words.join(u' ');
}

QString TracksTableCells::chooserLabel(TrackTableColumn column) {
  QString l = label(column);
  if (!l.isEmpty()) l[0] = l[0].toUpper();
  return l;
}

bool TracksTableCells::alignsEnd(TrackTableColumn column) {
  return column == TrackTableColumn::format || column == TrackTableColumn::bitrate ||
         column == TrackTableColumn::duration;
}

QString TracksTableCells::dateText(const QDateTime& time) {
  const QLocale locale;
  return locale.toString(time.date(), dateFormat()) + u' ' +
         locale.toString(time.time(), QLocale::ShortFormat);
}

QString TracksTableCells::text(const Track& t, TrackTableColumn column) {
  switch (column) {
    case TrackTableColumn::filename:
      return TracksTableIndex::fileNameOf(t.path);
    case TrackTableColumn::artist:
      // The album artist wins whenever it is present; TracksTableIndex sorts and searches by the
      // same choice.
      return t.albumArtist.value_or(t.artist);
    case TrackTableColumn::album:
      return t.album;
    case TrackTableColumn::title:
      return t.title;
    case TrackTableColumn::discNumber:
      return number(t.discNumber);
    case TrackTableColumn::trackNumber:
      return number(t.trackNumber);
    case TrackTableColumn::format:
      return t.format;
    case TrackTableColumn::genre:
      return t.genre.value_or(QString());
    case TrackTableColumn::label:
      return t.label.value_or(QString());
    case TrackTableColumn::year:
      return number(t.year);
    case TrackTableColumn::rating:
      // Shows the scaled rating, while the index ranks the stored one.
      return number(TrackRatings::scaledRating(t));
    case TrackTableColumn::lastModified:
      return dateText(t.lastModified);
    case TrackTableColumn::mostPlayed:
      return QString::number(t.playCount);
    case TrackTableColumn::comment:
      return t.comment.value_or(QString());
    case TrackTableColumn::bitrate:
      return QString::number(t.bitrate);
    case TrackTableColumn::sampleRate:
      // Written in thousands: 48000 gives "48k".
      return QString::number(t.sampleRate / 1000) + u'k';
    case TrackTableColumn::duration:
      return TrackDisplay::formatDuration(t);
  }
  // Reached only by a value outside the cases above; with no `default`, compilers can warn about a
  // column left out.
  return {};
}

}  // namespace sorvella

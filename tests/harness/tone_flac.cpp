#include "tests/harness/tone_flac.h"

#include <QFile>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace sorvella::test {

namespace {

constexpr int kRate = 8000;
constexpr int kBlock = 1000;  // samples per frame: 8 frames a second

quint8 crc8(const QByteArray& bytes) {
  quint8 crc = 0;
  for (const char c : bytes) {
    crc ^= quint8(c);
    for (int i = 0; i < 8; ++i) crc = quint8(crc & 0x80 ? (crc << 1) ^ 0x07 : crc << 1);
  }
  return crc;
}

quint16 crc16(const QByteArray& bytes) {
  quint16 crc = 0;
  for (const char c : bytes) {
    crc ^= quint16(quint8(c)) << 8;
    for (int i = 0; i < 8; ++i) crc = quint16(crc & 0x8000 ? (crc << 1) ^ 0x8005 : crc << 1);
  }
  return crc;
}

void putBigEndian(QByteArray& out, quint64 value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.append(char((value >> (8 * i)) & 0xFF));
}

// A frame number takes the variable-length form UTF-8 gives a code point.
void putFrameNumber(QByteArray& out, quint32 n) {
  if (n < 0x80) {
    out.append(char(n));
  } else if (n < 0x800) {
    out.append(char(0xC0 | (n >> 6)));
    out.append(char(0x80 | (n & 0x3F)));
  } else {
    out.append(char(0xE0 | (n >> 12)));
    out.append(char(0x80 | ((n >> 6) & 0x3F)));
    out.append(char(0x80 | (n & 0x3F)));
  }
}

}  // namespace

QByteArray toneFlac(int seconds, int hertz) {
  const quint64 total = quint64(seconds) * kRate;
  QByteArray out("fLaC");
  // The only metadata block: STREAMINFO, flagged as the last one.
  out.append(char(0x80));
  putBigEndian(out, 34, 3);
  putBigEndian(out, kBlock, 2);
  putBigEndian(out, kBlock, 2);
  putBigEndian(out, 0, 3);  // frame sizes unknown
  putBigEndian(out, 0, 3);
  putBigEndian(out, (quint64(kRate) << 44) | (quint64(0) << 41) | (quint64(15) << 36) | total, 8);
  out.append(QByteArray(16, '\0'));  // no MD5 of the samples

  for (quint32 frame = 0; quint64(frame) * kBlock < total; ++frame) {
    QByteArray f;
    f.append(char(0xFF));
    f.append(char(0xF8));  // fixed block size
    f.append(char(0x74));  // block size in 16 bits after the number; 8 kHz
    f.append(char(0x08));  // mono, 16 bits a sample
    putFrameNumber(f, frame);
    putBigEndian(f, kBlock - 1, 2);
    f.append(char(crc8(f)));
    f.append(char(0x02));  // a verbatim subframe
    for (int i = 0; i < kBlock; ++i) {
      const double t = double(quint64(frame) * kBlock + i) / kRate;
      const auto sample = qint16(std::lround(8000 * std::sin(2 * std::numbers::pi * hertz * t)));
      putBigEndian(f, quint16(sample), 2);
    }
    putBigEndian(f, crc16(f), 2);
    out.append(f);
  }
  return out;
}

void writeToneFlac(const QString& path, int seconds) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(toneFlac(seconds)) < 0 ||
      !file.flush())
    throw std::runtime_error("cannot write " + path.toStdString());
}

}  // namespace sorvella::test

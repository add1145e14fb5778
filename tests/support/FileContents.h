#pragma once
// Reading and planting whole files in tests, as the safe writer's tests compare them.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>

namespace dravik::test {

// The previous content a failed save must keep byte for byte.
inline const QByteArray kPreviousContent = "the previous content, kept byte for byte\r\n";

inline QByteArray contentOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<cannot open>");
}

inline void put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

}  // namespace dravik::test

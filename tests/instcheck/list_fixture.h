// A start folder built in code: the list "ks.dat" and the files it names.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace instcheck::testing {

// UTF-8 source text to CP1251 for the few Cyrillic letters the tests use.
inline QByteArray Cp(const QString& text) {
    QByteArray out;
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80)
            out.append(char(u));
        else if (u >= 0x0410 && u <= 0x044F)
            out.append(char(0xC0 + (u - 0x0410)));
        else if (u == 0x0401)
            out.append(char(0xA8));
        else if (u == 0x0451)
            out.append(char(0xB8));
        else
            out.append('?');
    }
    return out;
}

// An entry line: name in 13 columns, size right-aligned in 8, blank, condition.
inline QByteArray Entry(const QString& name, const QByteArray& size, char condition) {
    QByteArray line = Cp(name).leftJustified(13, ' ');
    line += size.rightJustified(8, ' ');
    line += ' ';
    line += condition;
    return line;
}
inline QByteArray Entry(const QString& name, qint64 size, char condition) {
    return Entry(name, QByteArray::number(size), condition);
}

class ListFixture {
  public:
    ListFixture() { EXPECT_TRUE(dir_.isValid()); }

    QString Folder() const { return dir_.path(); }

    void WriteList(const std::vector<QByteArray>& lines, const char* end = "\r\n") {
        QByteArray text;
        for (const QByteArray& line : lines) text += line + end;
        WriteFile(QStringLiteral("ks.dat"), text);
    }

    // A file of size bytes at a path relative to the start folder.
    void MakeFile(const QString& relative, qint64 size) {
        WriteFile(relative, QByteArray(size, 'x'));
    }

    void MakeFolder(const QString& relative) { ASSERT_TRUE(QDir(Folder()).mkpath(relative)); }

    void WriteFile(const QString& relative, const QByteArray& bytes) {
        const QString path = Folder() + QLatin1Char('/') + relative;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

  private:
    QTemporaryDir dir_;
};

inline QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

}  // namespace instcheck::testing

// Readable failure output for Qt strings.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

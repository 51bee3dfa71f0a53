#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// A plan's bytes as text to edit, and the text back as the same bytes. A plan
// may be UTF-8 with a few stray bytes in it (a Latin-1 "é" pasted into it,
// say); each such byte stands in the text as a code point of its own from
// the private use area, which the editor marks and a save writes back as the
// byte it was. So nothing the writer did not touch changes, in either
// encoding.
namespace PlanText {

enum class Encoding { Utf8, Latin1 };

// The stand-in for a stray byte: U+10FF00 and the byte's value.
inline constexpr char32_t StrayBase = 0x10FF00;
// The line and paragraph separators, which a text box would make line
// breaks, stand in the text as U+10FE28 and U+10FE29.
inline constexpr char32_t SeparatorBase = 0x10FE00;
bool isStrayByte(char32_t code);
char32_t strayCode(unsigned char byte);

// How a plan is best read: as UTF-8 when its bytes are UTF-8, or when they
// hold any UTF-8 character beside their stray bytes (as the reply view reads
// such a line); as Latin-1 when no byte above 127 begins a UTF-8 character.
Encoding chooseEncoding(QByteArrayView bytes);

// The bytes as text: in UTF-8 each stray byte and separator as its stand-in;
// in Latin-1 each byte one character.
QString decode(QByteArrayView bytes, Encoding encoding);

// The text as bytes: each stand-in as its byte or separator. Nothing when a character
// cannot be stored (above U+00FF in Latin-1, or a lone surrogate).
std::optional<QByteArray> encode(QStringView text, Encoding encoding);

// The number of stand-ins in text of bytes above 127 (the editor may let a
// stand-in hold an ASCII byte, a carriage return inside a line).
qsizetype strayCount(QStringView text);

// Every stand-in of a byte above 127 made the character its byte is in
// Latin-1: the fix for a UTF-8 plan with a Latin-1 character or two in it.
QString straysAsLatin1(QStringView text);

} // namespace PlanText

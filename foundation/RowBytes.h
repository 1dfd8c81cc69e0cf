#pragma once

#include <QByteArray>

#include <cstdint>
#include <cstring>
#include <string_view>

// Byte work of the export's row loop, which runs once per cell of millions.
namespace rowbytes {

// Appends at the end of out. QByteArray::append goes through its insert, which handles a position
// anywhere and text that overlaps the array; growing and copying costs a third of that. The bytes must
// not lie inside out.
inline void Append(QByteArray& out, std::string_view bytes)
{
    if (bytes.empty())
        return;
    const qsizetype at = out.size();
    out.resize(at + qsizetype(bytes.size()));
    std::memcpy(out.data() + at, bytes.data(), bytes.size());
}

inline void Append(QByteArray& out, char byte)
{
    const qsizetype at = out.size();
    out.resize(at + 1);
    out.data()[at] = byte;
}

// Whether any byte is below 14, which takes in TAB, LF and CR: eight bytes at a time, since nearly no
// value holds one.
inline bool HasControlBelow14(const char* bytes, std::size_t length)
{
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    std::size_t at = 0;
    for (; at + 8 <= length; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + at, 8);
        // A byte below 14 with its high bit clear borrows into its high bit; bytes from 128 up are
        // masked out by ~word.
        if (((word - ones * 14) & ~word & highs) != 0)
            return true;
    }
    for (; at < length; ++at)
        if (static_cast<unsigned char>(bytes[at]) < 14)
            return true;
    return false;
}

} // namespace rowbytes

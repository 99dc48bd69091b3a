#pragma once

#include <QByteArray>
#include <QList>
#include <QRandomGenerator>

#include <algorithm>

namespace velmora::test {

// Damages copies of a good file the ways hand edits, cut copies and broken disks do, from a fixed
// seed so that a failure is the same on every run. Readers must refuse or accept every result with
// a message, never crash or hang.
class Mutator
{
public:
    // `tokens` are spliced in and put in place of numbers: extreme values and the format's markup.
    Mutator(quint32 seed, QList<QByteArray> tokens) : m_random(seed), m_tokens(std::move(tokens)) {}

    // `input` changed in one to four places.
    QByteArray mutate(QByteArray input)
    {
        const int changes = 1 + bounded(4);
        for (int i = 0; i < changes; ++i)
            change(input);
        return input;
    }

    // `input` with one to three XML attribute values replaced by `values`: still well-formed, so
    // what reads the values gets them.
    QByteArray mutateAttributes(QByteArray input, const QList<QByteArray>& values)
    {
        const int changes = 1 + bounded(3);
        for (int i = 0; i < changes && !values.isEmpty(); ++i) {
            const qsizetype at = input.indexOf("=\"", bounded(int(input.size())));
            const qsizetype end = at < 0 ? -1 : input.indexOf('"', at + 2);
            if (end > at)
                input.replace(at + 2, end - at - 2, values.at(bounded(int(values.size()))));
        }
        return input;
    }

    int bounded(int n) { return n > 0 ? int(m_random.bounded(quint32(n))) : 0; }

private:
    void change(QByteArray& b)
    {
        const int n = int(b.size());
        const int at = bounded(n + 1);
        switch (bounded(7)) {
        case 0: // one byte changed
            if (n > 0)
                b[bounded(n)] = char(bounded(256));
            break;
        case 1: // a piece lost
            b.remove(at, 1 + bounded(64));
            break;
        case 2: { // a piece repeated: nests markup deeper, repeats keys and items
            const int len = std::min(n - at, 1 + bounded(256));
            if (len > 0)
                b.insert(bounded(n + 1), b.mid(at, len).repeated(1 + bounded(3)));
            break;
        }
        case 3:
            b.insert(at, token());
            break;
        case 4: // a number replaced
            replaceNumber(b);
            break;
        case 5: // cut short
            b.truncate(at);
            break;
        default: // a stray delimiter
            b.insert(at, Delimiters[bounded(int(sizeof Delimiters) - 1)]);
            break;
        }
    }

    void replaceNumber(QByteArray& b)
    {
        const int n = int(b.size());
        for (int tries = 0; tries < 8 && n > 0; ++tries) {
            int i = bounded(n);
            if (!isDigit(b[i]))
                continue;
            int start = i, end = i;
            while (start > 0 && isNumberChar(b[start - 1]))
                --start;
            while (end < n && isNumberChar(b[end]))
                ++end;
            b.replace(start, end - start, token());
            return;
        }
    }

    QByteArray token()
    {
        return m_tokens.isEmpty() ? QByteArray("0") : m_tokens.at(bounded(int(m_tokens.size())));
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static bool isNumberChar(char c)
    {
        return isDigit(c) || c == '.' || c == ',' || c == '-' || c == 'e' || c == 'E';
    }

    static constexpr char Delimiters[] = "{}[]\",:<>/&;='\\";

    QRandomGenerator m_random;
    QList<QByteArray> m_tokens;
};

} // namespace velmora::test

// velmora-calc: evaluates one expression per line of standard input and prints the
// calculator's result text for each (an empty line when there is none).
//   velmora-calc [--rates FILE]   FILE holds a reply of the exchange-rate service.

#include "calc/calc_engine.h"
#include "calc/rates.h"

#include <QFile>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include <unistd.h>

namespace {

// Writes what is in `out` to standard output and empties it.
void flush(std::string &out)
{
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    out.clear();
}

int usage()
{
    std::fputs("usage: velmora-calc [--rates FILE] < expressions\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    std::optional<RatesTable> rates;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rates") == 0 && i + 1 < argc) {
            QFile file(QString::fromLocal8Bit(argv[++i]));
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "velmora-calc: cannot read %s\n", argv[i]);
                return 2;
            }
            rates = RatesTable::parse(file.readAll());
            if (!rates) {
                std::fprintf(stderr, "velmora-calc: %s is not an exchange-rate reply\n", argv[i]);
                return 2;
            }
        } else {
            return usage();
        }
    }

    const CalcEngine::RateLookup lookup
        = [&rates](const QString &from, const QString &to) { return rates ? rates->rate(from, to) : std::nullopt; };
    const auto answer = [&lookup](std::string_view line, std::string &out) {
        const auto result
            = CalcEngine::evaluate(QString::fromUtf8(line.data(), qsizetype(line.size())), std::nullopt, lookup);
        if (result)
            out += result->display.toStdString();
        out += '\n';
    };
    // Answers go out once per read rather than once per line: a file costs few writes, and a
    // caller feeding lines one at a time still gets each answer before the tool waits for more.
    std::string pending;
    std::string out;
    char chunk[1 << 16];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        pending.append(chunk, std::size_t(got));
        std::size_t from = 0;
        for (std::size_t nl; (nl = pending.find('\n', from)) != std::string::npos; from = nl + 1)
            answer(std::string_view(pending).substr(from, nl - from), out);
        pending.erase(0, from);
        flush(out);
    }
    if (!pending.empty())
        answer(pending, out);
    flush(out);
    return 0;
}

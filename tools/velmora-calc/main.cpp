// velmora-calc: evaluates one expression per line of standard input and prints the
// calculator's result text for each (an empty line when there is none).
//   velmora-calc [--rates FILE]   FILE holds a reply of the exchange-rate service.

#include "calc/calc_engine.h"
#include "calc/rates.h"

#include <QFile>
#include <QString>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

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
    std::string line;
    while (std::getline(std::cin, line)) {
        const auto result
            = CalcEngine::evaluate(QString::fromUtf8(line.data(), qsizetype(line.size())), std::nullopt, lookup);
        const QByteArray out = result ? result->display.toUtf8() : QByteArray();
        std::fwrite(out.constData(), 1, std::size_t(out.size()), stdout);
        std::fputc('\n', stdout);
    }
    return 0;
}

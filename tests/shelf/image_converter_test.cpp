/*
 * Checks how picture files are recognised, which conversions are offered for them, and what the
 * converted files are like: size, orientation, transparency, name and folder. Most cases write a
 * source picture into a fresh folder, hand it to the converter together with a HEIF decoder and a
 * list of destination folders, and read the result back from the returned path. An outcome is
 * either a path or a failure, so successes go through one helper that unwraps the path, while
 * expected failures are compared as whole variants.
 */
#include "platform/image/libheif_decoder.h"
#include "shelf/image_converter.h"
#include "shelf_fixture.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <thread>
#include <vector>

#include <sys/stat.h>

using shelftest::makeFile;

namespace {

// One const decoder serves the whole file, including the eight threads that convert at the same
// time further down.
const LibheifDecoder libheif;
const HeifDecoder *const heif = &libheif;

// The format follows the extension in the path, since none is set on the writer. A failed write is
// recorded, but the path is still returned and the case carries on.
QString writeImage(const QString &path, const QImage &image, QImageIOHandler::Transformations t = {})
{
    QImageWriter writer(path);
    if (t)
        writer.setTransformation(t);
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return path;
}

// The single colour does not matter to the callers, which look at sizes, names and options. RGB32
// has no alpha channel, so transparency needs a picture of its own.
QString solid(const QString &folder, const QString &name, int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(40, 120, 200));
    return writeImage(folder + '/' + name, img);
}

// Applies any orientation kept in the file, so this is the size as shown. A file that cannot be
// read gives 0 × 0, which matches no size expected here.
QSize sizeOf(const QString &path)
{
    QImageReader r(path);
    r.setAutoTransform(true);
    return r.read().size();
}

// A failure is reported by name and comes back as an empty string. ADD_FAILURE is used because
// fatal assertions only work in functions returning void.
QString written(const std::variant<QString, ImageConverter::Failure> &outcome)
{
    if (const auto *path = std::get_if<QString>(&outcome))
        return *path;
    ADD_FAILURE() << "conversion failed: "
                  << ImageConverter::failureCaseName(std::get<ImageConverter::Failure>(outcome)).toStdString();
    return {};
}

class ImageConverterTest : public ::testing::Test
{
protected:
    // Runs anew for each case, as GoogleTest builds a new fixture object per test.
    QString dir = testenv::freshDir(QStringLiteral("images"));
};

TEST_F(ImageConverterTest, OffersWhatMakesSenseForTheTypeAndSize)
{
    using C = ImageConversion;
    // The options are compared in order. Halving needs a longer side of at least 64 (63 × 20 lacks
    // it, 20 × 64 has it), the 1920 limit one above 1920 (1920 lacks it, 1921 has it). PNG and
    // JPEG are not offered their own format; a bitmap is offered both.
    const struct
    {
        QString name;
        int w, h;
        QList<C> offered;
    } cases[] = {
        {"wide.png", 3000, 2000, {C::jpg, C::halfSize, C::max1920, C::compress}},
        {"small.jpg", 50, 50, {C::png, C::compress}},
        {"hd.jpg", 1920, 1080, {C::png, C::halfSize, C::compress}},
        {"edge.jpg", 1921, 10, {C::png, C::halfSize, C::max1920, C::compress}},
        {"tiny.png", 63, 20, {C::jpg, C::compress}},
        {"just.png", 20, 64, {C::jpg, C::halfSize, C::compress}},
        {"photo.JPG", 100, 100, {C::png, C::halfSize, C::compress}},
        {"scan.bmp", 100, 100, {C::png, C::jpg, C::halfSize, C::compress}},
    };
    for (const auto &c : cases) {
        const QString path = solid(dir, c.name, c.w, c.h);
        EXPECT_EQ(ImageConverter::options(heif, path), c.offered) << c.name.toStdString();
    }
    // What cannot be decoded is offered nothing, whatever its name promises.
    const QString broken = makeFile(dir, QStringLiteral("broken.png"), "not an image");
    EXPECT_EQ(ImageConverter::options(heif, broken), QList<C> {});
    // convert refuses on its own and does not rely on the caller having asked for the options
    // first.
    EXPECT_EQ(ImageConverter::convert(heif, broken, C::jpg, {dir}),
        (std::variant<QString, ImageConverter::Failure>(ImageConverter::Failure::unreadable)));
    EXPECT_EQ(ImageConverter::failureText(ImageConverter::Failure::unreadable),
        QStringLiteral("That file couldn't be read as an image."));
    // A pipe or a device named like a picture is not read (the pipe would hold the panel for good).
    const QString pipe = dir + QStringLiteral("/pipe.png");
    // Opening a pipe for reading waits for a writer, and none comes here: a converter that opened
    // it would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString device = dir + QStringLiteral("/zero.png");
    // The link only looks like a picture file; its target yields bytes without end, so the kind of
    // file has to be judged at the target.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), device));
    for (const QString &odd : {pipe, device}) {
        EXPECT_EQ(ImageConverter::options(heif, odd), QList<C> {});
        EXPECT_EQ(ImageConverter::convert(heif, odd, C::jpg, {dir}),
            (std::variant<QString, ImageConverter::Failure>(ImageConverter::Failure::unreadable)));
    }
}

TEST_F(ImageConverterTest, TellsImagesByWhetherTheyDecode)
{
    const QString heic = QStringLiteral(SHELF_FIXTURES_DIR "/turned.heic");
    const QString png = solid(dir, QStringLiteral("real.png"), 10, 10);
    const QString svg = makeFile(dir, QStringLiteral("drawing.svg"),
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="10" height="10"/></svg>)");
    QFile::copy(png, dir + QStringLiteral("/png-named.txt"));
    QFile::copy(heic, dir + QStringLiteral("/phone-photo.jpg"));
    QFile::copy(heic, dir + QStringLiteral("/noextension"));
    // Names prove nothing either way: a PNG called .txt and HEIC pictures called .jpg or nothing
    // at all count, while an SVG, which other programs do draw, does not.
    const std::vector<std::pair<QString, bool>> cases = {
        {png, true},
        {heic, true},
        {QStringLiteral(SHELF_FIXTURES_DIR "/turned-mirrored.avif"), true},
        {dir + QStringLiteral("/png-named.txt"), true},
        {dir + QStringLiteral("/phone-photo.jpg"), true},
        {dir + QStringLiteral("/noextension"), true},
        {svg, false},
        {makeFile(dir, QStringLiteral("fake.heic"),
             QByteArray("\0\0\0\x18"
                        "ftypheic")
                 + QByteArray(40, 'x')),
            false},
        {makeFile(dir, QStringLiteral("notes.txt"), "hello"), false},
        {dir + QStringLiteral("/missing.png"), false},
    };
    for (const auto &[path, decodes] : cases)
        EXPECT_EQ(ImageConverter::isImage(heif, path), decodes) << QFileInfo(path).fileName().toStdString();
    // Without a decoder handed in, HEIF pictures are none; the others still are.
    EXPECT_FALSE(ImageConverter::isImage(nullptr, heic));
    EXPECT_EQ(ImageConverter::options(nullptr, heic), QList<ImageConversion> {});
    EXPECT_TRUE(ImageConverter::isImage(nullptr, png));
}

TEST_F(ImageConverterTest, PhonePhotosConvertUprightEveryWay)
{
    using C = ImageConversion;
    // Both fixtures store 48 × 16 with the left third red; their rotation (and the AVIF's mirror)
    // show them 16 × 48, red on top for the HEIC and at the bottom for the AVIF.
    const struct
    {
        const char *fixture;
        bool redOnTop;
    } photos[] = {{"turned.heic", true}, {"turned-mirrored.avif", false}};
    for (const auto &photo : photos) {
        const QString source = dir + QLatin1Char('/') + QString::fromLatin1(photo.fixture);
        // The copies stay in the case's folder; the halving at the end reads the HEIC one again.
        ASSERT_TRUE(QFile::copy(QStringLiteral(SHELF_FIXTURES_DIR "/") + QString::fromLatin1(photo.fixture), source));
        // As shown, the longer side is 48, below 64, so no resizing is offered. Both PNG and JPEG
        // are, because the source is neither.
        EXPECT_EQ(ImageConverter::options(heif, source), (QList<C> {C::png, C::jpg, C::compress})) << photo.fixture;
        for (C c : {C::png, C::jpg, C::compress}) {
            const QString out = written(ImageConverter::convert(heif, source, c, {dir}));
            const QImage image(out);
            // Fatal, because the samples below need this size: row 42 does not exist in a picture
            // left at 48 × 16.
            ASSERT_EQ(image.size(), QSize(16, 48)) << photo.fixture << " " << out.toStdString();
            // A third of 48 rows is 16, so red fills rows 0–15 or 32–47. Rows 5 and 42 lie well
            // inside these bands, away from the colour edge that lossy formats blur.
            const QColor top = image.pixelColor(8, 5);
            const QColor bottom = image.pixelColor(8, 42);
            const QColor red = photo.redOnTop ? top : bottom;
            const QColor blue = photo.redOnTop ? bottom : top;
            EXPECT_GT(red.red(), 180) << photo.fixture << " " << out.toStdString();
            EXPECT_LT(red.blue(), 90) << photo.fixture << " " << out.toStdString();
            EXPECT_GT(blue.blue(), 180) << photo.fixture << " " << out.toStdString();
        }
    }
    // Resizing works on the upright picture: the long side stays the long one.
    const QString heic = dir + QStringLiteral("/turned.heic");
    // convert halves even a picture too small to be offered it: 16 × 48 becomes 8 × 24.
    const QImage half(written(ImageConverter::convert(heif, heic, C::halfSize, {dir})));
    EXPECT_EQ(half.size(), QSize(8, 24));
}

TEST_F(ImageConverterTest, ResizesToTheExactLimitKeepingTheAspect)
{
    using C = ImageConversion;
    // The long side is set to its target and the short one scaled by the same ratio, rounded to
    // the nearest pixel. Half of an odd side is cut down, 63 to 31; half of 1 would be 0 and is
    // raised to 1.
    const struct
    {
        int w, h;
        C conversion;
        QSize expected;
    } cases[] = {
        {1921, 1001, C::max1920, {1920, 1000}}, // 1001 × 1920 / 1921 = 1000.48
        {1000, 1921, C::max1920, {999, 1920}}, // 999.48
        {1920, 1080, C::max1920, {1920, 1080}}, // not larger: unchanged
        {63, 31, C::halfSize, {31, 15}}, // 31 × 31 / 63 = 15.25
        {1, 1, C::halfSize, {1, 1}},
        {4000, 3, C::halfSize, {2000, 2}}, // 1.5 rounds away from zero
        {4000, 1, C::halfSize, {2000, 1}}, // never below one pixel
        {300, 200, C::compress, {300, 200}},
    };
    for (const auto &c : cases) {
        // The size in the name gives each row its own source file.
        const QString source = solid(dir, QStringLiteral("s%1x%2.jpg").arg(c.w).arg(c.h), c.w, c.h);
        EXPECT_EQ(sizeOf(written(ImageConverter::convert(heif, source, c.conversion, {dir}))), c.expected)
            << c.w << "x" << c.h << " " << ImageConversions::rawValue(c.conversion).toStdString();
    }
}

TEST_F(ImageConverterTest, TransparencyIsFlattenedOnWhiteOnlyForJpeg)
{
    QImage img(80, 40, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    // Columns 0–39 stay transparent and 40–79 become opaque red, so x = 10 and x = 70 sample one
    // half each.
    for (int x = 40; x < 80; ++x)
        for (int y = 0; y < 40; ++y)
            img.setPixelColor(x, y, QColor(255, 0, 0));
    const QString source = writeImage(dir + QStringLiteral("/logo.png"), img);

    const QImage jpg(written(ImageConverter::convert(heif, source, ImageConversion::jpg, {dir})));
    EXPECT_FALSE(jpg.hasAlphaChannel());
    const QColor left = jpg.pixelColor(10, 20);
    // Qt::transparent is black with zero alpha, so merely dropping the alpha would come out black
    // here. The limit is below 255 because JPEG may shift the colour a little.
    EXPECT_GT(left.lightness(), 245) << "transparent parts come out white";
    EXPECT_GT(jpg.pixelColor(70, 20).red(), 200);

    const QString half = written(ImageConverter::convert(heif, source, ImageConversion::halfSize, {dir}));
    // Resizing keeps the source's format, which is what lets the alpha survive; the suffix goes
    // before the extension.
    EXPECT_EQ(QFileInfo(half).fileName(), QStringLiteral("logo (half size).png"));
    const QImage halfImage(half);
    EXPECT_TRUE(halfImage.hasAlphaChannel());
    EXPECT_EQ(halfImage.size(), QSize(40, 20));
    // An exact 0 can be asked for: PNG loses nothing, and column 5 of 40 is too far from the red
    // half to be blended with it.
    EXPECT_EQ(halfImage.pixelColor(5, 10).alpha(), 0);
}

TEST_F(ImageConverterTest, AnOrientationTagComesOutUpright)
{
    // Stored 300 × 100 with the left third red; shown turned a quarter clockwise: 100 × 300
    // with the red part on top.
    QImage stored(300, 100, QImage::Format_RGB32);
    stored.fill(Qt::blue);
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 100; ++y)
            stored.setPixelColor(x, y, Qt::red);
    const QString source
        = writeImage(dir + QStringLiteral("/turned.jpg"), stored, QImageIOHandler::TransformationRotate90);
    for (ImageConversion c : {ImageConversion::png, ImageConversion::halfSize}) {
        const QImage out(written(ImageConverter::convert(heif, source, c, {dir})));
        // One set of upright coordinates serves both sizes: halved, (50, 20) becomes (25, 10), in
        // the red third, and (50, 250) becomes (25, 125), in the blue part.
        const int scale = c == ImageConversion::halfSize ? 2 : 1;
        EXPECT_EQ(out.size(), QSize(100 / scale, 300 / scale));
        EXPECT_GT(out.pixelColor(50 / scale, 20 / scale).red(), 200);
        EXPECT_GT(out.pixelColor(50 / scale, 250 / scale).blue(), 200);
    }
}

TEST_F(ImageConverterTest, NeverWritesOverAFileAndNamesTheNextFreeNumber)
{
    const QString png = solid(dir, QStringLiteral("photo.png"), 20, 20);
    // Only the names matter, so plain text will do. Counting starts at 2, and with photo.jpg and
    // photo 2.jpg taken, 3 is the first free number.
    makeFile(dir, QStringLiteral("photo.jpg"), "someone else's");
    makeFile(dir, QStringLiteral("photo 2.jpg"), "another");
    EXPECT_EQ(QFileInfo(written(ImageConverter::convert(heif, png, ImageConversion::jpg, {dir}))).fileName(),
        QStringLiteral("photo 3.jpg"));
    EXPECT_EQ(testenv::readFile(dir + QStringLiteral("/photo.jpg")), "someone else's");
    // The source itself is never the output.
    const QByteArray source = testenv::readFile(png);
    // A PNG is not offered PNG, yet convert accepts it. The source holds photo.png, so the result
    // moves on to photo 2.png.
    EXPECT_EQ(QFileInfo(written(ImageConverter::convert(heif, png, ImageConversion::png, {dir}))).fileName(),
        QStringLiteral("photo 2.png"));
    EXPECT_EQ(testenv::readFile(png), source);
}

TEST_F(ImageConverterTest, ConversionsRunningTogetherNeverShareAName)
{
    // Eight runs want same.jpg at once. Finding a free name and claiming it must be one step, or
    // two runs could settle on the same one.
    const QString source = solid(dir, QStringLiteral("same.png"), 400, 300);
    constexpr int kRuns = 8;
    // Sized beforehand, so each thread writes only its own element and the vector never grows
    // while they run. A failed run leaves its element empty.
    std::vector<QString> outputs(kRuns);
    std::vector<std::thread> threads;
    // i is captured by copy because the loop goes on changing it; the rest may be references, as
    // the threads are joined before those go.
    for (int i = 0; i < kRuns; ++i)
        threads.emplace_back([&, i] {
            const auto outcome = ImageConverter::convert(heif, source, ImageConversion::jpg, {dir});
            if (const auto *p = std::get_if<QString>(&outcome))
                outputs[static_cast<size_t>(i)] = *p;
        });
    for (auto &t : threads)
        t.join();
    QSet<QString> distinct(outputs.begin(), outputs.end());
    // Both checks are needed: seven names and one empty string would also make eight distinct
    // entries.
    EXPECT_EQ(distinct.size(), kRuns);
    EXPECT_FALSE(distinct.contains(QString()));
    // Reading each file back shows that it is complete, not just that its name was claimed.
    for (const QString &p : outputs)
        EXPECT_EQ(QImage(p).size(), QSize(400, 300)) << p.toStdString();
}

TEST_F(ImageConverterTest, FallsBackToTheNextFolderWhenOneCannotTakeTheFile)
{
    const QString source = solid(dir, QStringLiteral("pic.png"), 30, 30);
    // A plain file where a folder should be refuses every write, whoever runs the test.
    const QString notAFolder = makeFile(dir, QStringLiteral("blocked"));
    const QString downloads = testenv::freshDir(QStringLiteral("dl"));
    const QString converted = testenv::freshDir(QStringLiteral("app")) + QStringLiteral("/Converted");
    // The source's own folder comes first, then the downloads, then the application's folder. The
    // path given here lies inside a plain file, so the first entry is one that cannot be written
    // to.
    const QStringList folders
        = ImageConverter::destinations(notAFolder + QStringLiteral("/pic.png"), downloads, converted);
    EXPECT_EQ(folders, (QStringList {notAFolder, downloads, converted}));
    EXPECT_TRUE(QFileInfo(converted).isDir()) << "created each time the list is built";

    EXPECT_EQ(written(ImageConverter::convert(heif, source, ImageConversion::jpg, {notAFolder, downloads, converted})),
        downloads + QStringLiteral("/pic.jpg"));
    // The pic.jpg now in downloads does not matter: a name only has to be free in the folder that
    // takes the file.
    EXPECT_EQ(written(ImageConverter::convert(heif, source, ImageConversion::jpg, {notAFolder, notAFolder, converted})),
        converted + QStringLiteral("/pic.jpg"));
    // With no folder left, the failure is about writing, not reading, so the two can be told
    // apart.
    EXPECT_EQ(ImageConverter::convert(heif, source, ImageConversion::jpg, {notAFolder}),
        (std::variant<QString, ImageConverter::Failure>(ImageConverter::Failure::unwritable)));
}

} // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
// The tool bar icons: every picture is built in at exactly 24, 32 and 48
// pixels and actually draws something.
#include "editor/uToolbarImages.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <iterator>

// Qt Test runs the private slots in declaration order, each as one test function, with
// initTestCase before all of them.
class TestToolbarImages : public QObject {
    Q_OBJECT

    static int OpaquePixels(const QImage& image) {
        // Only fully opaque pixels count, so soft antialiased edges with partial alpha add nothing
        // to the total.
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) == 255) ++n;
        return n;
    }

private slots:
    // Registers the resource bundle built into the binary so the ":/toolbar/..." paths checked
    // below resolve.
    void initTestCase() { Q_INIT_RESOURCE(mirvel); }

    void namesInImageOrder() {
        const char* expected[] = {"tb_new",     "tb_open",    "tb_save", "tb_zoomin",
                                  "tb_zoomout", "tb_zoom100", "tb_note"};
        // Ties the expected list to the enum at compile time: a new TToolbarImage value without a
        // name here stops the build.
        static_assert(std::size(expected) == size_t(tiCount));
        for (int i = 0; i < int(tiCount); ++i)
            QCOMPARE(QByteArray(ToolbarImageName(TToolbarImage(i))), QByteArray(expected[i]));
    }

    void everyIconHasThreeDrawnSizes() {
        QSet<QByteArray> seen;
        for (int i = 0; i < int(tiCount); ++i) {
            const auto image = TToolbarImage(i);
            const QString name = QString::fromLatin1(ToolbarImageName(image));
            const QIcon icon = ToolbarIcon(image);
            QVERIFY2(!icon.isNull(), qPrintable(name));
            QList<QSize> sizes = icon.availableSizes();
            // availableSizes gives no promised order, so the list is sorted by width before it is
            // compared with the ascending 24, 32, 48 list; width alone suffices as every size is
            // square.
            std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
            QCOMPARE(sizes, QList<QSize>({QSize(24, 24), QSize(32, 32), QSize(48, 48)}));
            for (int s : {24, 32, 48}) {
                const QString what = QStringLiteral("%1 at %2").arg(name).arg(s);
                // Each size must also exist as its own resource file, for example
                // ":/toolbar/tb_new_24.png" for the first picture at 24.
                QVERIFY2(QFile::exists(QStringLiteral(":/toolbar/%1_%2.png").arg(name).arg(s)),
                         qPrintable(what));
                // A device pixel ratio of 1.0 asks for exactly s by s pixels, so screen scaling
                // cannot change the size checked next.
                const QImage img = icon.pixmap(QSize(s, s), 1.0).toImage();
                QVERIFY2(!img.isNull(), qPrintable(what));
                QCOMPARE(img.size(), QSize(s, s));
                // A real picture covers a good part of its square but not all
                // of it; a blank or fully filled one means a broken render.
                const int opaque = OpaquePixels(img);
                // The bounds in numbers: at 24 the opaque count must exceed 576 / 5 = 115 (integer
                // division) and stay below 576; at 48 it must exceed 460 and stay below 2304.
                QVERIFY2(opaque > s * s / 5, qPrintable(what));
                QVERIFY2(opaque < s * s, qPrintable(what));
                // Only the 24 pixel renders are compared; two images with equal pixels in the same
                // format have equal raw buffers, so the byte set catches a repeated picture.
                if (s == 24) {
                    // Two tool buttons showing the same picture would be a mix-up.
                    QByteArray bytes(reinterpret_cast<const char*>(img.constBits()), img.sizeInBytes());
                    QVERIFY2(!seen.contains(bytes), qPrintable(what));
                    seen.insert(bytes);
                }
            }
        }
    }

    // The desktop's icon theme comes first; Mirvel's own picture stands in
    // for every name the theme lacks, and for the note, which no theme has.
    void desktopThemeFirstOwnPicturesAsFallback() {
        // Listed in image order, so entry i is the theme name expected for TToolbarImage(i); the
        // last entry belongs to tb_note.
        const QStringList expected = {
            "document-new", "document-open", "document-save", "zoom-in", "zoom-out", "zoom-original", ""};
        for (int i = 0; i < int(tiCount); ++i)
            QCOMPARE(ToolbarThemeIconName(TToolbarImage(i)), expected[i]);

        // The temporary directory and everything written into it are removed when dir goes out of
        // scope, so the test theme does not outlive the slot.
        QTemporaryDir dir;
        const QString theme = dir.path() + QStringLiteral("/mirveltest");
        QVERIFY(QDir().mkpath(theme + QStringLiteral("/24x24/actions")));
        QFile index(theme + QStringLiteral("/index.theme"));
        QVERIFY(index.open(QIODevice::WriteOnly));
        index.write("[Icon Theme]\nName=mirveltest\nDirectories=24x24/actions\n\n"
                    "[24x24/actions]\nSize=24\nType=Fixed\n");
        index.close();
        // A solid red square is easy to tell from any built-in picture: the centre pixel at (12,
        // 12) of the theme icon must be red.
        QImage red(24, 24, QImage::Format_ARGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(theme + QStringLiteral("/24x24/actions/zoom-in.png")));
        // Theme search paths and theme name are application-wide settings, so they are saved here
        // and put back at the end of the slot.
        const QStringList oldPaths = QIcon::themeSearchPaths();
        const QString oldTheme = QIcon::themeName();
        QIcon::setThemeSearchPaths({dir.path()});
        QIcon::setThemeName(QStringLiteral("mirveltest"));

        auto picture = [](const QIcon& icon) { return icon.pixmap(QSize(24, 24), 1.0).toImage(); };
        QCOMPARE(picture(DesktopToolbarIcon(tiZoomIn)).pixelColor(12, 12), QColor(Qt::red));
        // tiNew, tiSave and tiZoom100 have theme names the test theme does not provide, and tiNote
        // has none, so each must render exactly like its built-in icon.
        for (TToolbarImage own : {tiNew, tiSave, tiZoom100, tiNote})
            QCOMPARE(picture(DesktopToolbarIcon(own)), picture(ToolbarIcon(own)));

        QIcon::setThemeName(oldTheme);
        QIcon::setThemeSearchPaths(oldPaths);
    }
};

// QTEST_MAIN supplies main with an application object; the .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestToolbarImages)
#include "test_toolbarimages.moc"

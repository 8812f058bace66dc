// Settings files that no editor leaves behind: huge ones, binary junk and zero bytes, endless
// lines, a hundred thousand sections, things of that name that are no file, links to nothing,
// files and directories the user may not touch, and drawing-area sizes at and beyond every
// limit. Each goes through the window's real creation and a close request, and must end in the
// defaults or in the error box with the right message: never a crash, a hang or a file quietly
// lost.
#include "support/hang_guard.h"
#include "support/nobody_runner.h"
#include "support/window_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;
using namespace std::string_literals;

namespace {

// chmod sets exactly the bits given, whereas the mode a file is created with is reduced by the
// umask. A failure ends the whole program, since a case that ran with other rights would test
// something else.
void makeMode(const QString& path, mode_t mode) {
    if (::chmod(QFile::encodeName(path).constData(), mode) != 0)
        qFatal("chmod %s: %s", qPrintable(path), strerror(errno));
}

// The bare name without a directory. As a link target it makes a link that points to itself, and
// it is the name a close is expected to add where there was none.
constexpr const char* kIni = TQMW260f1::kIniFileName;
const std::string kCannotOpen = "Unable to open file \"QMW260ini.txt\"";
const std::string kCannotCreate = "Unable to create file \"QMW260ini.txt\"";
// The Point0 expected when the file gives none. Cases that do set the colour write 255, so the two
// outcomes cannot be confused.
constexpr TGraphicsColor kDefaultPoint0 = 805375;
constexpr std::size_t kMiB = 1024 * 1024;

// The two sections a close adds to a file that has neither, after its last line.
const std::string kGeometryWritten = geometrySection();
const std::string kBothWritten = kFileAfterFirstRun;
// The text must already end in its own line break, so that the one added here becomes the blank
// line between two sections: "Height=60\r\n" is followed by an empty line and then the first added
// header.
std::string withBothWrittenAfter(const std::string& text) { return text + "\r\n" + kBothWritten; }

// What creation read and made.
struct Readings {
    // Width and height are the numbers as read, before any limit is applied: -1 stays -1 here even
    // though the surface is then 0 wide.
    int32_t width = 0;
    int32_t height = 0;
    TGraphicsColor point0 = 0;
    QRect window;
    QSize surface;  // invalid: no drawing surface was made
    // Covers each field, so a field added later is compared too. An invalid QSize() differs from a
    // valid QSize(0, 0), which keeps "no surface" apart from "an empty surface".
    friend bool operator==(const Readings&, const Readings&) = default;
};

// The window when the settings could be read but say nothing about its position, which holds for
// each readable file in the cases below.
const QRect kDefaultWindow(20, 20, 580, 436);
// The window when the settings could not be opened: it stays where the design put it.
const QRect kDesignedWindow(512, 111, 574, 436);
// A failed open leaves the numbers at zero instead of giving the defaults of 300 x 200, so a case
// cannot pass by falling back to defaults without an error.
const Readings kNothingRead{0, 0, 0, kDesignedWindow, QSize()};

// A negative side gives an empty side of the surface, not a missing surface: -1 x -2147483648
// expects those two numbers as read and a valid surface of 0 x 0.
Readings defaultsWith(int32_t width, int32_t height, TGraphicsColor point0 = kDefaultPoint0) {
    const QSize surface(std::max(width, 0), std::max(height, 0));
    return {width, height, point0, kDefaultWindow, surface};
}

// The refused sizes are still kept as read and the window is still placed; only the surface is
// missing. Point0 is the default because the files used with this hold no colours.
Readings tooLargeToDraw(int32_t width, int32_t height) {
    return {width, height, kDefaultPoint0, kDefaultWindow, QSize()};
}


// Opening for writing empties an existing file, and without text mode the line breaks and zero
// bytes reach the disk unchanged. The QFile closes on return, so a mode set afterwards meets a
// finished file.
void writeFile(const QString& path, const std::string& content) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    file.write(bytes(content));
}

QString directoryOf(const QString& path) { return QFileInfo(path).absolutePath(); }

// ---- How each case sets up the name ---------------------------------------------------------

// Something the case keeps alive until it ends, such as a writer holding a FIFO open.
using Keep = std::shared_ptr<void>;
using Make = std::function<Keep(const QString& path)>;

// The content is copied into the returned function, because the case table lives until the program
// ends and outlasts the strings it was built from. The empty Keep means there is nothing to hold
// on to.
Make fileHolding(std::string content) {
    return [content](const QString& path) {
        writeFile(path, content);
        return Keep();
    };
}

// For example, 0444 with 0555 gives a read-only file in a directory where no file can be created,
// replaced or removed.
Make fileWithMode(std::string content, mode_t fileMode, mode_t directoryMode) {
    return [=](const QString& path) {
        writeFile(path, content);
        makeMode(path, fileMode);
        // The directory comes last: once it has lost its write permission, an ordinary user could
        // no longer create the file in it.
        makeMode(directoryOf(path), directoryMode);
        return Keep();
    };
}

// Creates no file, so the directory's rights alone decide whether a close can make one.
Make nothingIn(mode_t directoryMode) {
    return [=](const QString& path) {
        makeMode(directoryOf(path), directoryMode);
        return Keep();
    };
}

// The name exists but can never be opened as a settings file, neither for reading nor for writing.
Keep directoryOfThatName(const QString& path) {
    QDir().mkdir(path);
    return Keep();
}

// Nothing has the other end open here, so a plain blocking open for reading would wait until a
// writer came along.
Keep fifoOfThatName(const QString& path) {
    ::mkfifo(QFile::encodeName(path).constData(), 0600);
    return Keep();
}

// Owns the descriptor and closes it when the last Keep that refers to it goes away. It is built in
// place by make_shared, so no copy closes the descriptor early.
struct HeldOpen {
    explicit HeldOpen(int descriptor) : fd(descriptor) {}
    ~HeldOpen() { ::close(fd); }
    int fd;
};

// A FIFO that the test holds open for writing: opening it to read does not wait then, but a
// read would wait for ever.
Keep fifoWithSilentWriter(const QString& path) {
    // The FIFO has to exist before the open below, which does not create one.
    fifoOfThatName(path);
    // Read and write, so that this open does not wait for a reader either.
    return std::make_shared<HeldOpen>(
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC));
}

// A relative target is stored as given and is resolved from the directory of the link, so both
// "not-yet-there.txt" and the settings file's own name point into the directory of the case.
Make linkTo(QString target) {
    return [target](const QString& path) {
        QFile::link(target, path);
        return Keep();
    };
}

// A file of 100 MiB whose middle is a hole of zero bytes, made without writing it.
Keep hundredMegabytesOfZeros(const QString& path) {
    // The first setting stands before the hole and the second after it, so both are found only by
    // a reader that gets past all the zeros.
    writeFile(path, "[DrawingArea]\r\nWidth=123\r\n");
    QFile file(path);
    // ReadWrite keeps what was just written. The resize extends the file without storing the
    // zeros, and the seek must follow it so that the tail lands at the new end. The tail starts
    // with a line break, which ends the line made of zeros; the expected file after a close shows
    // that line dropped like a blank one.
    if (!file.open(QIODevice::ReadWrite) || !file.resize(qint64(100 * kMiB)) ||
        !file.seek(qint64(100 * kMiB)) || file.write("\r\n[Colors]\r\nPoint0=255\r\n") < 0)
        qFatal("cannot make the 100 MiB file");
    return Keep();
}

// Bytes of every value but line breaks, "=" and zero, starting and ending with one that is
// neither blank nor a control character: one meaningless line that a rewrite must keep.
std::string binaryJunk(std::size_t size) {
    // The fixed seed gives the same junk on each run, so a failure can be repeated.
    std::mt19937 generator(260);
    // Starts at 1 because zero bytes are tested by cases of their own.
    std::uniform_int_distribution<int> byte(1, 255);
    std::string junk(size, '\x80');
    // Only the inner bytes are replaced. The first and last keep 0x80, so the stripping of blanks
    // and control characters at the ends of a line has nothing to remove.
    for (std::size_t i = 1; i + 1 < size; ++i) {
        int b;
        // Draws again for a line break, which would split the line, and for "=", around which a
        // rewrite drops blanks and so would change the bytes.
        do b = byte(generator);
        while (b == '\r' || b == '\n' || b == '=');
        junk[i] = static_cast<char>(b);
    }
    return junk;
}

// The text in UTF-16, two bytes to a character, low byte first unless bigEndian.
std::string wide(const std::string& text, bool bigEndian) {
    // The s suffix is needed: a plain "\0" would count as an empty string and the zero byte would
    // be lost. "W" becomes 57 00, or 00 57 with the high byte first.
    std::string out;
    for (const char c : text) out += bigEndian ? "\0"s + c : std::string(1, c) + '\0';
    return out;
}

// Already laid out as a rewrite lays it out, with one blank line between sections, so the expected
// file is this text plus what the close adds. [Colors] comes last, so finding Point0 means passing
// all the others.
std::string manySections(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (i ? "\r\n[S" : "[S") + std::to_string(i) + "]\r\nk=" + std::to_string(i) + "\r\n";
    return text + "\r\n[Colors]\r\nPoint0=255\r\n";
}

// The widths count up from 1, so the value read tells which section was used: 1 is the first and
// the count itself would be the last.
std::string manySectionsOfOneName(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += (i > 1 ? "\r\n" : "") + "[DrawingArea]\r\nWidth="s + std::to_string(i) + "\r\n";
    return text;
}

// The setting follows the long line, so it is found only if the line is skipped whole and not cut
// into pieces.
const std::string kLongComment =
    "[Colors]\r\n;" + std::string(10 * kMiB, 'x') + "\r\nPoint0=255\r\n";
// The digits amount to 42, however many zeros stand before them. A limit on the length of the
// text, or a sum that overflowed on the way, would show.
const std::string kLongValue = "[DrawingArea]\r\nWidth=" + std::string(10 * kMiB, '0') + "42\r\n";
// Made once and used for both the input and the expected file.
const std::string kJunk = binaryJunk(kMiB);

// Takes texts and not numbers, so that a case can write "$FFFFFFFF" or a number beyond 32 bits.
std::string area(const std::string& width, const std::string& height) {
    return "[DrawingArea]\r\nWidth=" + width + "\r\nHeight=" + height + "\r\n";
}

// The sizes are given as the program shows them, in decimal after conversion: a width of
// "$FFFFFFFF" is reported as -1.
std::string tooLarge(const std::string& width, const std::string& height) {
    return "Drawing area " + width + " x " + height + " is too large: at most 8192 x 8192 pixels";
}

// ---- The cases ------------------------------------------------------------------------------

struct HostileCase {
    // Serves as the row's tag and as the name given to the hang guard. The tag also selects the
    // row in a rerun, so names must differ.
    const char* name = "";
    // Puts the name into its starting state; what it returns is held until the case ends.
    Make make = {};
    // Only the message itself; errorBoxes() turns it into the full text of the box.
    std::string createError = {};  // the message of the error box at creation; empty for none
    Readings readings = {};
    // A case with an error here needs no afterClose, as the check then is that nothing on disk
    // changed. A case without one must set afterClose, because the test calls it.
    std::string closeError = {};  // the message of the error box at closing; empty for none
    // The bytes the name holds after a close without error (followed, if it is a link).
    std::function<std::string()> afterClose = {};
    // Needs permissions that the system grants root whatever the mode says.
    bool refusesOnlyOrdinaryUsers = false;
};

// Wraps a text that is ready. Cases with very large results use a lambda of their own instead, so
// the text is built only when that case gets there.
auto text(std::string t) {
    return [t] { return t; };
}

// A drawing area from the file, and what a close leaves of that file.
HostileCase areaCase(const char* name, const std::string& width, const std::string& height,
                     Readings readings, std::string createError = "") {
    // The same text is the input and the start of the expected result, so the close must keep the
    // values as written, "$FFFFFFFF" included. No closing error is set: even a size too large to
    // draw must not stop the close from saving.
    const std::string file = area(width, height);
    return {.name = name,
            .make = fileHolding(file),
            .createError = std::move(createError),
            .readings = readings,
            .afterClose = text(withBothWrittenAfter(file))};
}

// Built on the first call and kept, so the references and name pointers handed out stay valid.
// Rows are found by their index, and the initializers must follow the order of the fields in
// HostileCase.
const std::vector<HostileCase>& hostileCases() {
    static const std::vector<HostileCase> cases = {
        {.name = "100 MiB: settings at both ends of a hole of zero bytes",
         .make = hundredMegabytesOfZeros,
         .readings = defaultsWith(123, 200, 255),
         .afterClose = text("[DrawingArea]\r\nWidth=123\r\n\r\n[Colors]\r\nPoint0=255\r\n"
                            "BackGroundOfGraph=16777215\r\n\r\n" +
                            kGeometryWritten)},
        {.name = "1 MiB of binary junk before the first section",
         .make = fileHolding(kJunk + "\r\n[DrawingArea]\r\nHeight=77\r\n"),
         .readings = defaultsWith(300, 77),
         .afterClose =
             [] {
                 // Text before the first section is followed directly by the header, with no blank
                 // line between them.
                 return kJunk + "\r\n" + withBothWrittenAfter("[DrawingArea]\r\nHeight=77\r\n");
             }},
        {.name = "zero bytes inside and around names and values",
         .make = fileHolding("[DrawingArea]\r\nWidth=1\0"s
                             "2\r\nHeight=\0\0 150 \0\r\n"s
                             "[Colors]\r\nPoint0\0=255\r\n"s),
         .readings = defaultsWith(300, 150, 255),
         .afterClose = text("[DrawingArea]\r\nWidth=1\0"s
                            "2\r\nHeight=150\r\n\r\n"s
                            "[Colors]\r\nPoint0=255\r\nBackGroundOfGraph=16777215\r\n\r\n" +
                            kGeometryWritten)},
        {.name = "UTF-16 without a byte-order mark",
         .make = fileHolding(wide(area("50", "60"), false)),
         .readings = defaultsWith(300, 200),
         .closeError = kCannotCreate},
        {.name = "UTF-16 big-endian with a byte-order mark",
         .make = fileHolding("\xFE\xFF"s + wide(area("50", "60"), true)),
         .readings = defaultsWith(300, 200),
         .closeError = kCannotCreate},
        {.name = "a comment line of 10 MiB",
         .make = fileHolding(kLongComment),
         .readings = defaultsWith(300, 200, 255),
         .afterClose =
             [] { return kLongComment + "BackGroundOfGraph=16777215\r\n\r\n" + kGeometryWritten; }},
        {.name = "a value of 10 MiB of leading zeros",
         .make = fileHolding(kLongValue),
         .readings = defaultsWith(42, 200),
         .afterClose = [] { return withBothWrittenAfter(kLongValue); }},
        {.name = "100,000 sections",
         .make = fileHolding(manySections(100000)),
         .readings = defaultsWith(300, 200, 255),
         .afterClose =
             [] {
                 // The last section is [Colors] and lacks only the background colour, so that key
                 // joins it at the end and just the window's section is added as a new one.
                 return manySections(100000) + "BackGroundOfGraph=16777215\r\n\r\n" +
                        kGeometryWritten;
             }},
        {.name = "100,000 sections of one name: the first counts",
         .make = fileHolding(manySectionsOfOneName(100000)),
         .readings = defaultsWith(1, 200),
         .afterClose = [] { return withBothWrittenAfter(manySectionsOfOneName(100000)); }},
        {.name = "a directory of that name",
         .make = directoryOfThatName,
         .createError = kCannotOpen,
         .readings = kNothingRead,
         .closeError = kCannotOpen},
        {.name = "a FIFO of that name",
         .make = fifoOfThatName,
         .createError = kCannotOpen,
         .readings = kNothingRead,
         .closeError = kCannotOpen},
        {.name = "a FIFO that a writer holds open but never writes to",
         .make = fifoWithSilentWriter,
         .createError = kCannotOpen,
         .readings = kNothingRead,
         .closeError = kCannotOpen},
        {.name = "a symbolic link to nothing",
         .make = linkTo("not-yet-there.txt"),
         .readings = defaultsWith(300, 200),
         .afterClose = text(kBothWritten)},
        {.name = "a symbolic link to itself",
         .make = linkTo(kIni),
         .createError = kCannotOpen,
         .readings = kNothingRead,
         .closeError = kCannotOpen},
        {.name = "a file without read permission",
         .make = fileWithMode(area("50", "60"), 0200, 0700),
         .createError = kCannotOpen,
         .readings = kNothingRead,
         .closeError = kCannotOpen,
         .refusesOnlyOrdinaryUsers = true},
        {.name = "a file without write permission",
         .make = fileWithMode(area("50", "60"), 0444, 0700),
         .readings = defaultsWith(50, 60),
         .closeError = kCannotCreate,
         .refusesOnlyOrdinaryUsers = true},
        {.name = "a directory without write permission, no file",
         .make = nothingIn(0555),
         .readings = defaultsWith(300, 200),
         .closeError = kCannotCreate,
         .refusesOnlyOrdinaryUsers = true},
        {.name = "a directory without write permission, a writable file",
         .make = fileWithMode(area("50", "60"), 0644, 0555),
         .readings = defaultsWith(50, 60),
         .afterClose = text(withBothWrittenAfter(area("50", "60"))),
         .refusesOnlyOrdinaryUsers = true},
        {.name = "a directory without write permission, a read-only file",
         .make = fileWithMode(area("50", "60"), 0444, 0555),
         .readings = defaultsWith(50, 60),
         .closeError = kCannotCreate,
         .refusesOnlyOrdinaryUsers = true},
        areaCase("size 0 x 0", "0", "0", defaultsWith(0, 0)),
        areaCase("negative sizes -1 x -2147483648", "-1", "-2147483648",
                 defaultsWith(-1, INT32_MIN)),
        areaCase("largest integer 2147483647 x 2147483647", "2147483647", "2147483647",
                 tooLargeToDraw(INT32_MAX, INT32_MAX), tooLarge("2147483647", "2147483647")),
        areaCase("largest area 8192 x 8192", "8192", "8192", defaultsWith(8192, 8192)),
        areaCase("one side beyond the largest: 8192 x 8193", "8192", "8193",
                 tooLargeToDraw(8192, 8193), tooLarge("8192", "8193")),
        areaCase("product 2^32: 65536 x 65536", "65536", "65536", tooLargeToDraw(65536, 65536),
                 tooLarge("65536", "65536")),
        areaCase("product just above 2^31: 46341 x 46341", "46341", "46341",
                 tooLargeToDraw(46341, 46341), tooLarge("46341", "46341")),
        areaCase("negative product 2^32: -65536 x -65536", "-65536", "-65536",
                 defaultsWith(-65536, -65536)),
        areaCase("hexadecimal patterns $FFFFFFFF x $7FFFFFFF", "$FFFFFFFF", "$7FFFFFFF",
                 tooLargeToDraw(-1, INT32_MAX), tooLarge("-1", "2147483647")),
        areaCase("beyond 32 bits: 2147483648 x -2147483649 give the defaults", "2147483648",
                 "-2147483649", defaultsWith(300, 200)),
    };
    return cases;
}

// ---- Looking at what is on disk -------------------------------------------------------------

// Everything about a name that a failed close must leave alone.
struct Snapshot {
    // Stays false, with the other fields at their defaults, when the name does not exist. Two
    // snapshots of a missing name are therefore equal.
    bool exists = false;
    mode_t type = 0;
    mode_t mode = 0;
    // Tells an untouched file from a new one with the same bytes put in its place.
    ino_t inode = 0;
    off_t size = 0;
    QString linkTarget;
    QByteArray content;  // when it is a readable regular file of modest size
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

// Uses lstat, which looks at the name itself: a link to nothing counts as existing and is recorded
// as a link.
Snapshot snapshotOf(const QString& path) {
    Snapshot s;
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    if (::lstat(name.constData(), &st) != 0) return s;
    // Splits the mode into its kind and its permission bits: a regular file of mode 0444 has
    // 0100444, which gives 0100000 and 0444.
    s = {true, st.st_mode & S_IFMT, st.st_mode & 07777, st.st_ino, st.st_size, {}, {}};
    if (S_ISLNK(st.st_mode)) s.linkTarget = QFile::symLinkTarget(path);
    // Only regular files are opened, since opening a FIFO could wait for ever. Larger files are
    // compared by inode and size without loading them.
    if (S_ISREG(st.st_mode) && st.st_size <= off_t(16 * kMiB)) {
        QFile file(path);
        // A file without read permission leaves the content empty both before and after, so the
        // other fields still compare.
        if (file.open(QIODevice::ReadOnly)) s.content = file.readAll();
    }
    return s;
}

// Hidden and System are needed to see names that start with a dot, FIFOs and links to nothing.
// Without them, something left behind by a close could go unnoticed.
QStringList namesIn(const QString& dir) {
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Follows a link to the file it names. The marker keeps a failed open from looking like an empty
// file.
QByteArray readThrough(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// A missing picture becomes an invalid size, matching how Readings states that no surface was
// made.
Readings readingsOf(TQMW260f1& f) {
    const TBitmap* picture = f.Image1.Picture();
    return {f.iImageWidth, f.iImageHeight, f.clPnt0,
            QRect(f.Left(), f.Top(), f.Width(), f.Height()),
            picture ? QSize(picture->Width(), picture->Height()) : QSize()};
}

QByteArray describe(const Readings& r) {
    return QByteArray::number(r.width) + " x " + QByteArray::number(r.height) + ", point0 " +
           QByteArray::number(r.point0) + ", window " + QByteArray::number(r.window.x()) + " " +
           QByteArray::number(r.window.y()) + " " + QByteArray::number(r.window.width()) + " " +
           QByteArray::number(r.window.height()) + ", surface " +
           (r.surface.isValid() ? QByteArray::number(r.surface.width()) + " x " +
                                      QByteArray::number(r.surface.height())
                                : QByteArray("none"));
}

// A bitmap without rows or columns counts as white, which is what the cases with zero or negative
// sizes need.
bool allWhite(const TBitmap& bitmap) {
    const TPixel white = PixelFromColor(0xFFFFFF);
    for (int32_t y = 0; y < bitmap.Height(); ++y) {
        const TPixel* row = bitmap.ScanLine(y);
        if (std::find_if(row, row + bitmap.Width(), [&](TPixel p) { return p != white; }) !=
            row + bitmap.Width())
            return false;
    }
    return true;
}

// No message gives an empty list, so comparing it with the boxes shown also proves that none
// appeared; otherwise exactly one box is expected.
QStringList errorBoxes(const std::string& message) {
    if (message.empty()) return {};
    return {QString::fromStdString(ErrorBoxText(message))};
}

QStringList errorsShown(const DialogRecorder& boxes) {
    QStringList texts;
    for (const std::string& text : boxes.errors()) texts << QString::fromStdString(text);
    return texts;
}

// Gives the owner back the rights the case took away, so that the directory can be removed.
class RightsRestorer {
public:
    explicit RightsRestorer(QString path) : path_(std::move(path)) {}
    // The directory gets its rights back first, because reaching the name inside it depends on
    // them.
    ~RightsRestorer() {
        const QByteArray dir = QFile::encodeName(directoryOf(path_));
        const QByteArray name = QFile::encodeName(path_);
        ::chmod(dir.constData(), 0700);
        struct stat st {};
        // chmod follows links, so the name is checked with lstat first and only a regular file is
        // changed.
        if (::lstat(name.constData(), &st) == 0 && S_ISREG(st.st_mode))
            ::chmod(name.constData(), 0600);
    }

private:
    QString path_;
};

}  // namespace

class TestHostileSettings : public QObject {
    Q_OBJECT

private slots:
    void hostileFileGivesDefaultsOrTheErrorBox_data();
    void hostileFileGivesDefaultsOrTheErrorBox();
};

void TestHostileSettings::hostileFileGivesDefaultsOrTheErrorBox_data() {
    // The row carries just an index into hostileCases(), so the case type needs no registration
    // with Qt's meta-type system.
    QTest::addColumn<int>("index");
    for (std::size_t i = 0; i < hostileCases().size(); ++i)
        QTest::newRow(hostileCases()[i].name) << int(i);
}

void TestHostileSettings::hostileFileGivesDefaultsOrTheErrorBox() {
    QFETCH(int, index);
    const HostileCase& c = hostileCases()[std::size_t(index)];
    // Root would read and write despite the mode, and these cases would see no refusal. The row is
    // rerun as nobody; that run has another user id, so it skips this branch and does the real
    // checks.
    if (c.refusesOnlyOrdinaryUsers && ::geteuid() == 0) {
        const std::string function = QTest::currentTestFunction();
        const std::string tag = QTest::currentDataTag();
        // Selects this single row and hands over the line QtTest prints when it passes. The
        // spacing after PASS is part of that line.
        const Rerun rerun = NobodyRunner::instance().run(
            {function + ":" + tag},
            "PASS   : " + std::string(metaObject()->className()) + "::" + function + "(" + tag + ")");
        if (!rerun.skipReason.empty()) QSKIP(rerun.skipReason.c_str());
        QVERIFY2(rerun.passed, ("as user nobody:\n" + rerun.output).c_str());
        return;
    }
    HangGuard guard(120, c.name);
    // Locals are destroyed in reverse order: the rights come back and the held FIFO is closed
    // before the fixture itself goes.
    WindowFixture fixture;
    const QString path = fixture.iniPath();
    // Held to the end of the function; dropping it earlier would close the silent writer and turn
    // that case into the plain FIFO case.
    const Keep kept = c.make(path);
    RightsRestorer restorer(path);
    // Taken after the case is set up and before the window exists, so any change seen later comes
    // from the program.
    const Snapshot before = snapshotOf(path);
    const QStringList namesBefore = namesIn(fixture.path());
    DialogRecorder boxes;

    TQMW260f1& f = fixture.create(true);
    QCOMPARE(errorsShown(boxes), errorBoxes(c.createError));
    QVERIFY(boxes.messages().empty());
    // Compares all readings at once and spells out both sides, since a bare comparison of the
    // struct could not show its values.
    QVERIFY2(readingsOf(f) == c.readings,
             "read " + describe(readingsOf(f)) + ", expected " + describe(c.readings));
    // Also true for a 0 x 0 surface, where the image control must have shrunk to nothing.
    if (c.readings.surface.isValid()) {
        QVERIFY(allWhite(*f.Image1.Picture()));
        QCOMPARE(f.Image1.Bounds().Width, c.readings.surface.width());
        QCOMPARE(f.Image1.Bounds().Height, c.readings.surface.height());
    } else {
        QCOMPARE(f.Image1.Bounds().Width, 130);  // as designed
        QCOMPARE(f.Image1.Bounds().Height, 90);
    }

    // Forgets the boxes from creation, so the comparison below covers the close alone.
    boxes.shown.clear();
    f.Close();
    QCOMPARE(errorsShown(boxes), errorBoxes(c.closeError));
    // The window stays visible whether or not the close succeeded; the difference lies in
    // Application.Terminated().
    QVERIFY(WidgetOf(f)->isVisible());
    // A refused close must leave the program running, the name as it was and no extra file in the
    // directory.
    if (!c.closeError.empty()) {
        QVERIFY(!Application.Terminated());
        QVERIFY2(snapshotOf(path) == before, "the name was changed by a close that failed");
        QCOMPARE(namesIn(fixture.path()), namesBefore);
        return;
    }
    QVERIFY(Application.Terminated());
    const QByteArray after = readThrough(path);
    const std::string expected = c.afterClose();
    // QCOMPARE reports both values, which helps only when they are short; long texts get a plain
    // verdict.
    if (after.size() > 4096 || expected.size() > 4096)
        QVERIFY2(after == bytes(expected), "the rewritten file differs from the expected one");
    else
        QCOMPARE(after, bytes(expected));
    // A link stays a link; nothing is left beside the file but what the link names.
    QCOMPARE(snapshotOf(path).linkTarget, before.linkTarget);
    QStringList expectedNames = namesBefore;
    // Existence is judged without following links. For the link to nothing the link's own name is
    // therefore in the list already, and only its target is added below.
    if (!before.exists) expectedNames << kIni;
    if (!before.linkTarget.isEmpty()) expectedNames << QFileInfo(before.linkTarget).fileName();
    // The names were appended at the end, while namesIn() returns them sorted.
    expectedNames.sort();
    QCOMPARE(namesIn(fixture.path()), expectedNames);
}

QTEST_MAIN(TestHostileSettings)
#include "test_hostile_settings.moc"

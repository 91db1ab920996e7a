// The start-up assistant's resource pack, fetched through the Update library from the local test
// web service, which serves the description, the pack and the pictures in it.
#include "GarbageScanMgr.h"

#include "FakeSources.h"
#include "ResourcePack.h"
#include "StarUpWnd.h"

#include "CommunityTestServer.h"
#include "LocalHttpServer.h"
#include "ZipBuilder.h"

#include "platform/Machine.h"
#include "support/OtherUser.h"
#include "support/TempMachine.h"
#include "support/WaitUntil.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;
using testing_support::ReadFile;

namespace {

// A picture of the card's size in one colour, as PNG bytes.
std::string Picture(const QColor& colour)
{
    // The picture has the assistant card's size of 350 by 410. It is encoded to PNG in memory, so
    // it can be served or written as a file's bytes.
    QImage image(350, 410, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Each case installs the Update and KyDownload libraries from the build into the machine's program
// folder. It also sets the fake clock's day to the fifth, so the pictures and texts that are
// looked for are 5.png and 5.txt.
class ResourceUpdateTest : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = machine_.UseProgramFolder();
        for (const char* library : {"/Update.so", "/KyDownload.so"})
            testing_support::InstallFromBuild(testing_support::BuildProgramFolder() + library);
        clock_->today = QDate(2026, 12, 5);
        const std::string site = server_.WebSite();
        // The site address loses its last four characters and gains "/files/"; the result is the
        // base that Serve answers under and that Description points to.
        files_ = site.substr(0, site.size() - 4) + "/files/";
    }

    // What the local service answers for a file below "/files/".
    void Serve(const std::string& name, const std::string& body, int status = 200)
    {
        server_.ServeAt("/files/" + name, community_test::ScriptedReply{status, body});
    }
    // Description builds a description text with the given resver, config pointing at the served
    // traypop.ini and resurl pointing at the served images.zip, followed by any extra lines. For
    // example, Description(2, "enablescan=0\n") ends with "images.zip\nenablescan=0\n".
    std::string Description(int version, const std::string& extra = std::string()) const
    {
        return "[update]\nresver=" + std::to_string(version) + "\nconfig=" + files_ + "traypop.ini\nresurl=" + files_ +
               "images.zip\n" + extra;
    }
    // Only requests whose target equals "/files/" plus the name exactly are counted, each adding
    // the bool's 0 or 1.
    int RequestsFor(const std::string& name) const
    {
        int count = 0;
        for (const auto& request : server_.Requests())
            count += request.target == "/files/" + name;
        return count;
    }

    // The monitor's resource folder is mapped to its host path. An empty name gives the folder
    // itself with a trailing slash, which NamesIn and remove_all use.
    std::string Resource(const CGarbageScanMgr& monitor, const std::string& name) const
    {
        return platform::HostPath(monitor.ResourceFolder().toStdWString()) + "/" + name;
    }
    void WriteResource(const CGarbageScanMgr& monitor, const std::string& name, const std::string& content) const
    {
        // The parent folders are created first, so nested names such as images/5.png or
        // pack.ready/TrayPop.ini can be written into an empty resource folder.
        fs::create_directories(fs::path(Resource(monitor, name)).parent_path());
        std::ofstream(Resource(monitor, name), std::ios::binary) << content;
    }

    // Runs one update on the resource thread and waits for its end on the GUI thread.
    static bool Update(CGarbageScanMgr& monitor)
    {
        // The spy is attached before UpdateRes, so an update that ends quickly cannot emit
        // sigUpdateFinish unseen.
        QSignalSpy finished(&monitor, &CGarbageScanMgr::sigUpdateFinish);
        monitor.UpdateRes(false);
        EXPECT_TRUE(finished.wait(testing_support::kPatience.count()));
        // The next update is left alone while this one's thread still runs.
        const QThread* worker = monitor.findChild<QThread*>();
        // A null worker counts as finished, for the case where no thread is a child of the
        // monitor.
        EXPECT_TRUE(QTest::qWaitFor([worker] { return !worker || worker->isFinished(); },
                                    testing_support::kPatience.count()));
        // The update's result is the first argument of the first sigUpdateFinish, and it is false
        // when none was emitted.
        return !finished.isEmpty() && finished.first().first().toBool();
    }

    using Files = std::map<std::string, std::string>;
    using Names = std::set<std::string>;

    // Every file below the folder by its relative path, with its content; a link as "-> " and
    // where it leads, never followed.
    static Files FilesBelow(const fs::path& folder)
    {
        Files files;
        // The tree is recursive and the map is keyed by relative path, so two trees compare equal
        // only if every name, link target and content matches.
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            const std::string name = fs::relative(entry.path(), folder).string();
            if (entry.is_symlink())
                files[name] = "-> " + fs::read_symlink(entry.path()).string();
            else if (entry.is_regular_file())
                files[name] = ReadFile(entry.path().string());
        }
        return files;
    }
    static Names NamesIn(const fs::path& folder)
    {
        Names names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }
    // A picture and a text for each day of the month, as a pack in use has them.
    Files WriteDays(const CGarbageScanMgr& monitor, const std::string& tag) const
    {
        Files files;
        // The days 1 to 31 with two extensions each give 62 files, each holding the tag, a space
        // and its own name, such as "old 5.txt".
        for (int day = 1; day <= 31; ++day) {
            for (const char* extension : {".png", ".txt"}) {
                const std::string name = std::to_string(day) + extension;
                files[name] = tag + " " + name;
                WriteResource(monitor, "images/" + name, files[name]);
            }
        }
        return files;
    }

    // A folder of the host outside the machine, beside its root, removed again at the end.
    class OutsideFolder {
    public:
        explicit OutsideFolder(const testing_support::TempMachine& machine)
        {
            // mkdtemp replaces the XXXXXX in the string's own buffer, so the pattern must be a
            // writable std::string. The folder sits beside the machine root, outside it.
            std::string pattern = (fs::path(machine.Root()).parent_path() / "quarnel-outside-XXXXXX").string();
            if (!mkdtemp(pattern.data()))
                throw std::runtime_error("cannot make a folder outside the machine");
            path_ = pattern;
            // keep.txt gives the folder content that any write through a link would change.
            std::ofstream(path_ / "keep.txt") << "kept";
        }
        ~OutsideFolder()
        {
            // The error_code overload keeps a failing removal from throwing out of the destructor.
            std::error_code ignored;
            fs::remove_all(path_, ignored);
        }
        const fs::path& Path() const { return path_; }

    private:
        fs::path path_;
    };

    // The process's current folder while it lives.
    class CurrentFolder {
    public:
        // The process's current folder is changed for the object's lifetime and restored in its
        // destructor.
        explicit CurrentFolder(const fs::path& folder) : previous_(fs::current_path()) { fs::current_path(folder); }
        ~CurrentFolder() { fs::current_path(previous_); }

    private:
        fs::path previous_;
    };

    // Members are destroyed in reverse order, so the server and clock go before the temporary
    // machine.
    testing_support::TempMachine machine_;
    community_test::CCommunityTestServer server_;
    std::shared_ptr<CFakeSources> clock_ = std::make_shared<CFakeSources>();
    std::string folder_;
    std::string files_;
};

TEST_F(ResourceUpdateTest, FirstStartCopiesTheDefaultsAndOffersTheDaysAssistant)
{
    // A first start has only the program's default description with resver=0 and the defaults for
    // the fifth, which the update copies into the resource folder.
    machine_.WriteFile("program/TrayPop.ini", "[update]\nresver=0\n");
    machine_.WriteFile("program/res/TrayPop/5.png", Picture(Qt::darkBlue));
    machine_.WriteFile("program/res/TrayPop/5.txt", "Default tip of the fifth");
    CGarbageScanMgr monitor(nullptr, clock_);
    EXPECT_TRUE(Update(monitor));
    EXPECT_TRUE(fs::exists(Resource(monitor, "TrayPop.ini")));
    ASSERT_TRUE(monitor.StarUpWnd()->isVisible());
    EXPECT_EQ(QStringLiteral("Default tip of the fifth"), monitor.StarUpWnd()->Text());
    // While the assistant is up, the scan timer stays off; hiding the assistant arms it.
    EXPECT_FALSE(monitor.IsScanTimerActive()) << "the assistant's end arms the scan";

    monitor.StarUpWnd()->HideWnd();
    // The copied default description has no config address, so the second update fails and the
    // assistant is not offered again.
    EXPECT_FALSE(Update(monitor)) << "the installed description names no address";
    EXPECT_FALSE(monitor.StarUpWnd()->isVisible()) << "one offer a run";
    EXPECT_TRUE(monitor.IsScanTimerActive());
}

TEST_F(ResourceUpdateTest, StartedAtLogInTheMonitorUpdatesThePackBeforeAnythingElse)
{
    machine_.WriteFile("program/TrayPop.ini", "[update]\nresver=0\n");
    machine_.WriteFile("program/res/TrayPop/5.png", Picture(Qt::darkBlue));
    machine_.WriteFile("program/res/TrayPop/5.txt", "Default tip of the fifth");
    CGarbageScanMgr monitor(nullptr, clock_);
    // MarkShutDown leaves a shutdown.tmp marker, which starting at log in must remove first.
    monitor.MarkShutDown();
    QSignalSpy scan(&monitor, &CGarbageScanMgr::sigAutoScan);
    QSignalSpy finished(&monitor, &CGarbageScanMgr::sigUpdateFinish);

    // Starting at log in does not arm the scan. Instead, a 60000 ms timer checks for shutdown, and
    // the update's end later offers the assistant.
    monitor.StartMonitor(true, false);
    EXPECT_FALSE(fs::exists(Resource(monitor, "shutdown.tmp"))) << "a marker of an earlier run";
    EXPECT_FALSE(monitor.IsScanTimerActive()) << "the update's end arms the scan or offers the assistant";
    bool checkingShutdown = false;
    for (const QTimer* timer : monitor.findChildren<QTimer*>())
        checkingShutdown = checkingShutdown || (timer->interval() == 60000 && timer->isActive());
    EXPECT_TRUE(checkingShutdown);

    // Up to 60 s are allowed for the update at log in. It must then have finished once, offered
    // the fifth's default tip and asked for no analysis.
    ASSERT_TRUE(QTest::qWaitFor([&] { return monitor.StarUpWnd()->isVisible(); }, 60000));
    EXPECT_EQ(1, finished.count());
    EXPECT_EQ(QStringLiteral("Default tip of the fifth"), monitor.StarUpWnd()->Text());
    EXPECT_EQ(0, scan.count()) << "no analysis is asked for";
}

TEST_F(ResourceUpdateTest, ANewerPackIsDownloadedUnpackedAndShowsTheDaysPicture)
{
    CGarbageScanMgr monitor(nullptr, clock_);
    // The installed description has resver 1 and the server's has 2, so the pack is fetched,
    // together with the server's switches enableassit=1 and enablescan=0.
    WriteResource(monitor, "TrayPop.ini", Description(1));
    WriteResource(monitor, "images/old.png", "old");
    Serve("traypop.ini", Description(2, "enableassit=1\nenablescan=0\n"));
    // The pack holds both a PNG and a JPEG for the fifth, in different colours, so the picture
    // that is shown tells which one was preferred.
    Serve("images.zip", update_test::BuildZip({{"5.png", Picture(QColor(10, 200, 30))},
                                               {"5.jpg", Picture(Qt::red)},
                                               {"5.txt", "Remote tip \xe2\x80\x94 fifth"}}));

    EXPECT_TRUE(Update(monitor));
    // After unpacking, the downloaded archive, the old picture set and the temp.ini draft are all
    // gone.
    EXPECT_FALSE(fs::exists(Resource(monitor, "images.zip")));
    EXPECT_FALSE(fs::exists(Resource(monitor, "images/old.png")));
    EXPECT_FALSE(fs::exists(Resource(monitor, "temp.ini")));
    EXPECT_NE(std::string::npos, ReadFile(Resource(monitor, "TrayPop.ini")).find("resver=2"));
    EXPECT_FALSE(monitor.GetEnableScan());
    ASSERT_TRUE(monitor.StarUpWnd()->isVisible());
    EXPECT_EQ(QString::fromUtf8("Remote tip \xe2\x80\x94 fifth"), monitor.StarUpWnd()->Text());
    EXPECT_EQ(QColor(10, 200, 30), monitor.StarUpWnd()->Pixmap().toImage().pixelColor(10, 10)) << "the PNG before the JPEG";

    EXPECT_TRUE(Update(monitor));
    // The second update fetches the description again but not the pack, because resver is already
    // 2.
    EXPECT_EQ(1, RequestsFor("images.zip")) << "the same version is not downloaded again";
    EXPECT_EQ(2, RequestsFor("traypop.ini"));
}

TEST_F(ResourceUpdateTest, AFailedDownloadKeepsTheDescriptionAndIsRetriedOncePerInterval)
{
    // A retry interval of 1 makes retries follow quickly; each gap is checked to be at least 800
    // ms.
    machine_.WriteFile("program/GarbageClean.ini", "[Clean]\nRetryInterval=1\n");
    CGarbageScanMgr monitor(nullptr, clock_);
    WriteResource(monitor, "TrayPop.ini", Description(3, "enableassit=0\n"));
    Serve("traypop.ini", "gone", 404);

    EXPECT_FALSE(Update(monitor));
    const std::string kept = ReadFile(Resource(monitor, "TrayPop.ini"));
    EXPECT_NE(std::string::npos, kept.find("config=" + files_ + "traypop.ini"));
    // The failed description is not installed. The old one stays, with its config address kept but
    // resver set to 0.
    EXPECT_NE(std::string::npos, kept.find("resver=0")) << "the pack is fetched again next time";
    EXPECT_TRUE(monitor.IsRetryTimerActive());
    EXPECT_EQ(1, RequestsFor("traypop.ini"));

    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return RequestsFor("traypop.ini") == 2; }, testing_support::kPatience.count()));
    EXPECT_GE(clock.elapsed(), 800);
    clock.restart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return RequestsFor("traypop.ini") >= 3; }, testing_support::kPatience.count()));
    EXPECT_GE(clock.elapsed(), 800) << "one retry an interval";
    // After two gaps exactly three requests were made, so each interval adds one retry.
    EXPECT_EQ(3, RequestsFor("traypop.ini"));

    // An answer that is no description (an error page, an empty file) is not used either.
    for (const char* answer : {"<html><body>Service unavailable</body></html>", ""}) {
        Serve("traypop.ini", answer);
        EXPECT_FALSE(Update(monitor));
        EXPECT_NE(std::string::npos, ReadFile(Resource(monitor, "TrayPop.ini")).find("config=" + files_)) << answer;
        EXPECT_FALSE(fs::exists(Resource(monitor, "temp.ini")));
    }
}

// The server's description is taken all the same, with "resver" 0: its switches hold meanwhile.
TEST_F(ResourceUpdateTest, APackThatFailsLeavesThePicturesInUseAndGoes)
{
    // A retry interval of 3600 keeps retries from adding requests during the loop, which is why
    // exactly three pack requests are expected.
    machine_.WriteFile("program/GarbageClean.ini", "[Clean]\nRetryInterval=3600\n");
    CGarbageScanMgr monitor(nullptr, clock_);
    const std::string description = Description(1, "enableassit=1\n");
    WriteResource(monitor, "TrayPop.ini", description);
    const Files inUse = WriteDays(monitor, "old");
    Serve("traypop.ini", Description(2, "enableassit=1\nenablescan=0\n"));

    update_test::ZipEntrySpec damaged("5.txt", "the text");
    // A wrong stored checksum makes this entry fail its check on unpacking.
    damaged.crc = 1;
    // 16 << 20 zero bytes (16777216) compress to very little, which makes the first pack a bomb.
    // The third pack is not an archive at all.
    const std::pair<const char*, std::string> packs[] = {
        {"a bomb", update_test::BuildZip({{"5.png", Picture(Qt::blue)}, {"zeros.bin", std::string(16 << 20, '\0')}})},
        {"a damaged entry", update_test::BuildZip({{"5.png", Picture(Qt::blue)}, damaged})},
        {"no archive", "<html>not an archive</html>"},
    };
    for (const auto& [what, pack] : packs) {
        Serve("images.zip", pack);
        EXPECT_FALSE(Update(monitor)) << what;
        EXPECT_EQ(inUse, FilesBelow(Resource(monitor, "images"))) << what;
        EXPECT_EQ((Names{"TrayPop.ini", "images"}), NamesIn(Resource(monitor, ""))) << what << ": the pack and its draft go";
        const std::string taken = ReadFile(Resource(monitor, "TrayPop.ini"));
        EXPECT_NE(std::string::npos, taken.find("enablescan=0")) << what;
        EXPECT_NE(std::string::npos, taken.find("resver=0")) << what << ": fetched again next time";
        EXPECT_FALSE(monitor.GetEnableScan()) << what;
    }
    // Every pack failed, so the assistant falls back to the day's text from the pictures in use.
    ASSERT_TRUE(monitor.StarUpWnd()->isVisible());
    EXPECT_EQ(QStringLiteral("old 5.txt"), monitor.StarUpWnd()->Text());
    EXPECT_EQ(3, RequestsFor("images.zip"));

    Serve("images.zip", update_test::BuildZip({{"5.png", Picture(Qt::blue)}, {"5.txt", "new"}}));
    EXPECT_TRUE(Update(monitor));
    EXPECT_EQ((Files{{"5.png", Picture(Qt::blue)}, {"5.txt", "new"}}), FilesBelow(Resource(monitor, "images")));
    EXPECT_EQ((Names{"TrayPop.ini", "images"}), NamesIn(Resource(monitor, "")));
    EXPECT_NE(std::string::npos, ReadFile(Resource(monitor, "TrayPop.ini")).find("resver=2"));
}

// What a damaged disk or a killed download left (a ready pack whose pictures are a file, half an
// archive) costs no update: it goes, and the next pack takes its place.
TEST_F(ResourceUpdateTest, AReadyPackThatCannotBePlacedGoesAndTheUpdateGoesOn)
{
    CGarbageScanMgr monitor(nullptr, clock_);
    WriteResource(monitor, "TrayPop.ini", Description(1));
    WriteDays(monitor, "old");
    // This leaves a ready pack whose images is a plain file, next to half an archive, as leftovers
    // of an earlier run.
    WriteResource(monitor, "pack.ready/images", "a file where the pictures belong");
    WriteResource(monitor, "pack.ready/TrayPop.ini", Description(5, "note=ready\n"));
    WriteResource(monitor, "images.zip", "half a pack");
    Serve("traypop.ini", Description(2, "note=new\n"));
    const Files newSet{{"5.png", Picture(Qt::blue)}, {"5.txt", "new"}};
    Serve("images.zip", update_test::BuildZip({{"5.png", Picture(Qt::blue)}, {"5.txt", "new"}}));

    EXPECT_TRUE(Update(monitor));
    EXPECT_EQ(newSet, FilesBelow(Resource(monitor, "images")));
    const std::string description = ReadFile(Resource(monitor, "TrayPop.ini"));
    EXPECT_NE(std::string::npos, description.find("note=new")) << description;
    EXPECT_NE(std::string::npos, description.find("resver=2")) << description;
    EXPECT_EQ((Names{"TrayPop.ini", "images"}), NamesIn(Resource(monitor, "")));
    // The leftover archive is not taken as the download: the pack is fetched exactly once.
    EXPECT_EQ(1, RequestsFor("images.zip"));
}

// A pack is bounded by what it unpacks to, not only by what it downloads as: one that would
// replace the pictures in use by files larger than a pack or a picture may be is refused, and the
// pictures stay.
TEST_F(ResourceUpdateTest, APackThatUnpacksPastItsCapIsRefused)
{
    CGarbageScanMgr monitor(nullptr, clock_);
    WriteResource(monitor, "TrayPop.ini", Description(1));
    const Files inUse = WriteDays(monitor, "old");
    // The 31 days with a picture and a text each make 62 files in use.
    ASSERT_EQ(62u, inUse.size());
    Serve("traypop.ini", Description(2));
    // Sixteen letters compress to about a half: far below the ratio of a bomb, and within the
    // pack's download bound.
    std::mt19937 random(55);
    // The fixed seed makes the packs identical on every run. Random hex letters compress only to
    // about half, so neither pack looks like a bomb.
    const auto letters = [&random](size_t size) {
        std::string text(size, '\0');
        for (char& c : text)
            c = "0123456789abcdef"[random() % 16];
        return text;
    };
    // 5632 << 10 is 5767168 bytes, or 5.5 MiB, and three of them make 16.5 MiB; 8704 << 10 is one
    // 8.5 MiB picture.
    const std::pair<const char*, std::string> packs[] = {
        {"16.5 MiB in all", update_test::BuildZip({{"1.png", letters(5632 << 10)},
                                                   {"2.png", letters(5632 << 10)},
                                                   {"3.png", letters(5632 << 10)}})},
        {"a picture of 8.5 MiB", update_test::BuildZip({{"5.png", letters(8704 << 10)}, {"5.txt", "tip"}})},
    };
    for (const auto& [what, pack] : packs) {
        // Each archive stays under 16 MiB, so only the unpacked size can be what refuses it.
        ASSERT_LT(pack.size(), 16u << 20) << what;
        Serve("images.zip", pack);
        EXPECT_FALSE(Update(monitor)) << what;
        EXPECT_EQ(inUse, FilesBelow(Resource(monitor, "images"))) << what;
    }
    EXPECT_EQ(2, RequestsFor("images.zip"));
}

TEST_F(ResourceUpdateTest, AnUpdateCutShortAtAnyStepLeavesTheOldSetOrTheNewOne)
{
    struct Killed {};
    using Step = CResourcePack::Step;
    // Each step is paired with which set must survive a kill there: killed at Unpacked, the old
    // set remains; killed at Ready or any later step, the new one does.
    const std::pair<Step, bool> steps[] = {{Step::Unpacked, false},      {Step::Ready, true},
                                           {Step::PicturesAside, true},  {Step::PicturesPlaced, true},
                                           {Step::DescriptionPlaced, true}};
    const Files newSet{{"5.png", Picture(Qt::blue)}, {"5.txt", "new"}, {"sub/6.txt", "new"}};
    for (const auto& [killedAt, isNew] : steps) {
        SCOPED_TRACE(static_cast<int>(killedAt));
        CGarbageScanMgr monitor(nullptr, clock_);
        // Each round starts from an empty resource folder, so nothing from the previous round's
        // kill remains.
        fs::remove_all(Resource(monitor, ""));
        WriteResource(monitor, "TrayPop.ini", Description(1, "note=old\n"));
        const Files oldSet = WriteDays(monitor, "old");
        Serve("traypop.ini", Description(2, "note=new\n"));
        Serve("images.zip", update_test::BuildZip({{"5.png", Picture(Qt::blue)}, {"5.txt", "new"}, {"sub/6.txt", "new"}}));
        // The init-capture copies the structured binding, which a lambda cannot capture directly
        // before C++20.
        CResourcePack::SetStepHook([killedAt = killedAt](Step step) {
            if (step == killedAt)
                throw Killed();
        });
        // With true, the update runs on the calling thread, as the exception reaching EXPECT_THROW
        // shows.
        EXPECT_THROW(monitor.UpdateRes(true), Killed);
        // The hook is cleared before the recovery update, so that update runs every step.
        CResourcePack::SetStepHook(nullptr);

        // The next start finishes or undoes it before anything else, even when its download fails.
        Serve("traypop.ini", "gone", 404);
        EXPECT_FALSE(Update(monitor));
        // After a 404 for the description, the recovering update must still have finished or
        // undone the interrupted pack.
        EXPECT_EQ(isNew ? newSet : oldSet, FilesBelow(Resource(monitor, "images")));
        EXPECT_NE(std::string::npos, ReadFile(Resource(monitor, "TrayPop.ini")).find(isNew ? "note=new" : "note=old"));
        EXPECT_EQ((Names{"TrayPop.ini", "images"}), NamesIn(Resource(monitor, "")));
    }
}

// The monitor ends with the main window: it cuts an update under way short, whatever the server
// does, and waits for it a bounded time only. An update that is still busy then (here held at a
// step) finishes on its own and reports to nobody.
TEST_F(ResourceUpdateTest, EndingTheMonitorCutsItsUpdateShortAndWaitsForItABoundedTime)
{
    update_test::LocalHttpServer trickling;
    // Each byte a fifth of a second apart: well over the stall rule, for half a minute.
    trickling.Serve("/traypop.ini", update_test::HttpReply::Trickle(Description(2), 200));
    auto monitor = std::make_unique<CGarbageScanMgr>(nullptr, clock_);
    // The description's config points at the trickling server, so the download runs far longer
    // than the test waits.
    WriteResource(*monitor, "TrayPop.ini", "[update]\nresver=1\nconfig=" + trickling.Url("/traypop.ini") + "\n");
    monitor->UpdateRes(false);
    ASSERT_TRUE(testing_support::WaitUntil([&] { return !trickling.RequestedPaths().empty(); }));
    // Destroying the monitor must cut the trickle. Exactly one answer ends, and it ends as cut by
    // the client, not sent whole.
    monitor.reset();
    ASSERT_TRUE(testing_support::WaitUntil(
        [&] { return trickling.AnswersCutByClient() + trickling.AnswersSentWhole() == 1; }));
    EXPECT_EQ(1, trickling.AnswersCutByClient()) << "the monitor waited for the whole trickle";

    // An update held at a step until the test lets it go; let go, and the seams put back, however
    // the test ends.
    struct Hold {
        std::mutex mutex;
        std::condition_variable changed;
        bool reached = false;
        bool released = false;
        bool gaveUp = false;

        void Release()
        {
            std::lock_guard<std::mutex> lock(mutex);
            released = true;
            changed.notify_all();
        }
    };
    // Seams' destructor runs even when an ASSERT returns early. It releases the hold and puts back
    // a wait of 5000 ms and an empty hook.
    struct Seams {
        std::shared_ptr<Hold> hold = std::make_shared<Hold>();
        ~Seams()
        {
            hold->Release();
            CGarbageScanMgr::SetResourceWaitMs(5000);
            CResourcePack::SetStepHook(nullptr);
        }
    } seams;
    // The hook blocks the update at Unpacked for up to 30 s; gaveUp records that it was never
    // released in that time.
    CResourcePack::SetStepHook([hold = seams.hold](CResourcePack::Step step) {
        if (step != CResourcePack::Step::Unpacked)
            return;
        std::unique_lock<std::mutex> lock(hold->mutex);
        hold->reached = true;
        hold->changed.notify_all();
        hold->gaveUp = !hold->changed.wait_for(lock, std::chrono::seconds(30), [&] { return hold->released; });
    });
    // The 50 ms wait lets the monitor's destruction return while the update is still held.
    CGarbageScanMgr::SetResourceWaitMs(50);
    monitor = std::make_unique<CGarbageScanMgr>(nullptr, clock_);
    const std::string resources = Resource(*monitor, "");
    const std::string images = resources + "images";
    WriteResource(*monitor, "TrayPop.ini", Description(1));
    Serve("traypop.ini", Description(2));
    Serve("images.zip", update_test::BuildZip({{"5.png", Picture(Qt::blue)}, {"5.txt", "new"}}));
    monitor->UpdateRes(false);
    {
        Hold& hold = *seams.hold;
        std::unique_lock<std::mutex> lock(hold.mutex);
        // The monitor is destroyed only once the update is known to be held at Unpacked.
        ASSERT_TRUE(hold.changed.wait_for(lock, testing_support::kPatience, [&] { return hold.reached; }));
    }
    monitor.reset();
    {
        std::lock_guard<std::mutex> lock(seams.hold->mutex);
        // gaveUp still false means the destruction returned well before the hook's 30 s ran out.
        EXPECT_FALSE(seams.hold->gaveUp) << "the monitor's end waited for the held update";
    }
    // Released, the update finishes on its own with no monitor to report to. The new pictures and
    // the draft's removal show its last step ran.
    seams.hold->Release();
    // Done with its last step once what it left behind is gone.
    EXPECT_TRUE(testing_support::WaitUntil([&] { return NamesIn(resources) == Names{"TrayPop.ini", "images"}; }));
    EXPECT_EQ((Files{{"5.png", Picture(Qt::blue)}, {"5.txt", "new"}}), FilesBelow(images));
}

// Root acts in a machine folder that another user owns, who planted links where the monitor
// writes: into a root-only folder outside the machine, and at a file of the program folder.
TEST_F(ResourceUpdateTest, AnElevatedMonitorWritesNothingThroughLinksPlantedInTheResourceFolder)
{
    // Any reason not to act as another user skips the case.
    if (const std::string why = testing_support::WhyNotAsOtherUser(); !why.empty())
        GTEST_SKIP() << why;
    machine_.WriteFile("program/TrayPop.ini", "[update]\nresver=0\n");
    machine_.WriteFile("program/res/TrayPop/5.png", Picture(Qt::darkBlue));
    machine_.WriteFile("program/res/TrayPop/5.txt", "Default tip of the fifth");
    const std::string settings = machine_.WriteFile("program/GarbageClean.ini", "[Clean]\nRetryInterval=3600\n");
    CGarbageScanMgr monitor(nullptr, clock_);
    const std::string folder = Resource(monitor, "");
    fs::create_directories(folder);
    const OutsideFolder outside(machine_);
    const Files outsideBefore = FilesBelow(outside.Path());
    // What the current folder holds: a name that led nowhere once stood for it.
    const std::string current = machine_.WriteFile("current/keep.txt", "kept");
    CurrentFolder inCurrent(fs::path(current).parent_path());
    // The machine goes to the other user, while the program folder and the outside folder go to
    // root, so links planted by that user lead into folders the user cannot write.
    testing_support::GiveToOtherUser(machine_.Root());
    testing_support::GiveToRoot(folder_);
    testing_support::GiveToRoot(outside.Path());
    const std::string settingsBefore = ReadFile(settings);
    const std::string images = Resource(monitor, "images");
    const std::string marker = Resource(monitor, "shutdown.tmp");
    // As the other user, images is linked to the outside folder and shutdown.tmp is linked to the
    // settings file.
    ASSERT_TRUE(testing_support::AsOtherUser([&] {
        return symlink(outside.Path().c_str(), images.c_str()) == 0 && symlink(settings.c_str(), marker.c_str()) == 0;
    }));

    // The defaults of a first start.
    EXPECT_TRUE(Update(monitor));
    // Restoring the defaults reports failure, and nothing is written through the images link into
    // the outside folder.
    EXPECT_FALSE(CGarbageScanMgr::RestoreDefaultRes());
    EXPECT_EQ(outsideBefore, FilesBelow(outside.Path()));

    // A newer pack.
    WriteResource(monitor, "TrayPop.ini", Description(1));
    // A newer pack is served next, against a description with resver 1.
    Serve("traypop.ini", Description(2));
    Serve("images.zip", update_test::BuildZip({{"5.png", Picture(Qt::blue)}, {"5.txt", "new"}}));
    EXPECT_TRUE(Update(monitor));
    EXPECT_EQ(outsideBefore, FilesBelow(outside.Path()));
    EXPECT_EQ((Files{{"keep.txt", "kept"}}), FilesBelow(fs::path(current).parent_path()));
    // The new pictures stand in a real folder where the link was, and the current folder was not
    // written either.
    EXPECT_EQ((Files{{"5.png", Picture(Qt::blue)}, {"5.txt", "new"}}), FilesBelow(images)) << "in place of the link";

    // The marker of an ended session.
    monitor.MarkShutDown();
    // Marking the shutdown writes nothing through the linked marker into the settings file.
    EXPECT_EQ(settingsBefore, ReadFile(settings));
}

TEST_F(ResourceUpdateTest, AResourceFolderThatLeadsOutOfTheMachineIsAnError)
{
    machine_.WriteFile("program/TrayPop.ini", "[update]\nresver=0\n");
    machine_.WriteFile("program/res/TrayPop/5.png", Picture(Qt::darkBlue));
    machine_.WriteFile("program/res/TrayPop/5.txt", "Default tip of the fifth");
    CGarbageScanMgr monitor(nullptr, clock_);
    // Two levels above the resource folder, the product folder is made a link to a folder outside
    // the machine.
    const fs::path product = fs::path(Resource(monitor, "")).parent_path().parent_path();
    const OutsideFolder outside(machine_);
    fs::create_directories(product.parent_path());
    fs::create_directory_symlink(outside.Path(), product);

    EXPECT_FALSE(CGarbageScanMgr::RestoreDefaultRes());
    EXPECT_TRUE(Update(monitor));
    monitor.MarkShutDown();
    // Defaults, update and shutdown marker all write nothing outside the machine, and no assistant
    // is offered.
    EXPECT_EQ((Files{{"keep.txt", "kept"}}), FilesBelow(outside.Path()));
    EXPECT_FALSE(monitor.StarUpWnd()->isVisible());
}

} // namespace

// The device database writer on fixture databases made by the tests' own
// writer, read back through the reader: fuse names, appending into free
// slots and at the end, growing and shrinking records, ICD style walks,
// files it may not write, and kills and write failures that must never
// leave a half-written database.
#include "partedit/pc_chipr_writer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <thread>

#include "platform/atomicfile.h"
#include "tests/common/dbfixture.h"
#include "tests/support/bigfile.h"
#include "tests/support/tempdir.h"

namespace {

using pc_chipr::TDeviceFamily;
using pc_chipr::TDeviceRecord;
using qeltest::TDbFixture;

// Builds a one-block 14-bit fixture record with its CDeviceId set to tag. With twoBlocks it also
// sets the second-block flag, marks the continuation and sets fuse 81. The tests use fuse 81 to
// tell whether the second block was written: its mask reads back as 0x0F, and as 0 once the record
// is one block again.
TDeviceRecord Device(const std::string& name, bool twoBlocks = false, uint8_t tag = 0) {
    TDeviceRecord rec = TDbFixture::Device(name, TDeviceFamily::Pic14Bit);
    rec.SetCDeviceId(tag);
    if (twoBlocks) {
        rec.SetSecondBlock(1);
        rec.MarkContinuation();
        rec.SetFuse(81, 0x0F, 0x05, 1);
    }
    return rec;
}

// Each test gets its own temporary directory, so the database file and any file the writer leaves
// beside it start out fresh.
class Writer : public ::testing::Test {
 protected:
    // Saves the fixture and points the writer's process-wide database path at it. Every test calls
    // this, or SetDeviceDb, before any pc_chipr call.
    void Use(const TDbFixture& db) {
        db.Save(path_);
        pc_chipr::SetDeviceDb(path_.string());
    }
    // The whole file as one string, so a test can compare a database byte for byte before and
    // after a write.
    std::string Bytes() const { return qeltest::ReadText(path_); }
    // Names of the records block by block as the reader walks them.
    std::vector<std::string> Walk() {
        std::vector<std::string> names;
        pc_chipr::TDeviceDbFile file(path_.string());
        // Records start after the header blocks, so the walk seeks past them rather than to offset
        // zero.
        file.Seek(pc_chipr::FirstRecordBlock(file));
        TDeviceRecord rec;
        // Each ReadDeviceRecord advances the file. A continuation block is read as a record of its
        // own, which is why walks list "@CONT" entries.
        while (!file.AtEnd()) {
            pc_chipr::ReadDeviceRecord(file, rec);
            names.push_back(rec.Name());
        }
        return names;
    }
    // On a miss the test is marked failed and a default record comes back, so the test goes on and
    // reports any later mismatches too.
    TDeviceRecord Find(const std::string& name) {
        TDeviceRecord rec;
        EXPECT_TRUE(pc_chipr::FindDevice(name, rec)) << name;
        return rec;
    }

    qeltest::TempDir dir_;
    // This initialiser uses dir_, so dir_ must stay declared above path_.
    std::filesystem::path path_ = dir_ / "devices.dat";
};

TEST_F(Writer, FuseNamesAreFoundWithoutCaseAndNewOnesAppendedToTheHeaderBlocks) {
    TDbFixture db({"NOWDT", "WDT", "PUT"});
    db.Add(Device("PIC16F84"));
    Use(db);
    const std::string before = Bytes();
    // The inode is checked as well as the bytes, so a rewrite of identical content by replacing
    // the file would still be caught.
    struct stat st0 {};
    ::stat(path_.c_str(), &st0);

    // Indices are one-based and the match ignores case: "nowdt" finds NOWDT at 1 and "Put" finds
    // PUT at 3.
    EXPECT_EQ(pc_chipr::AddFuseName("nowdt"), 1);
    EXPECT_EQ(pc_chipr::AddFuseName("Put"), 3);
    struct stat st1 {};
    ::stat(path_.c_str(), &st1);
    EXPECT_TRUE(Bytes() == before);
    EXPECT_EQ(st0.st_ino, st1.st_ino) << "a name already there writes nothing";

    // A new name takes the next index, 4, and is stored in upper case; asking again in upper case
    // finds it instead of adding it twice.
    EXPECT_EQ(pc_chipr::AddFuseName("brownout"), 4);
    EXPECT_EQ(pc_chipr::AddFuseName("BROWNOUT"), 4);
    std::string names;
    ASSERT_TRUE(pc_chipr::LoadFuseNames(names));
    EXPECT_EQ(pc_chipr::FuseNameIn(names, 4), "BROWNOUT");
    EXPECT_EQ(pc_chipr::FuseNameIn(names, 5), "");
    EXPECT_EQ(pc_chipr::FuseName(4), "BROWNOUT") << "the table in memory follows";
    const std::string after = Bytes();
    // New names go into the header blocks, so the file does not grow.
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.substr(0, 2), "@3");
    EXPECT_EQ(after.substr(1024, 2), "@A");
    const std::string table =
        std::string("NOWDT") + '\0' + "WDT" + '\0' + "PUT" + '\0' + "BROWNOUT";
    // "NOWDT", "WDT", "PUT" and "BROWNOUT" with their separators make 22 bytes. The three zero
    // bytes checked after them are BROWNOUT's own terminator plus the two that end the table.
    EXPECT_EQ(after.substr(2, table.size() + 3), table + std::string(3, '\0'))
        << "the table ends with two zero bytes";
    // With two header blocks of 1024 bytes, the records start at byte 2048.
    EXPECT_EQ(after.substr(2048), before.substr(2048)) << "the records stay as they were";
    EXPECT_EQ(Find("PIC16F84").Name(), "PIC16F84");
}

TEST_F(Writer, ANameThatDoesNotFitTheHeaderBlocksIsRefusedAndNothingWritten) {
    struct Case {
        bool thirdHeader;
        size_t room;
    };
    // The room is 1022 bytes per header block: 2044 for two blocks and 3066 for three.
    for (Case c : {Case{false, 2044}, Case{true, 3066}}) {
        // Names filling the room up to three bytes: "AB" and its zero
        // fill it, and then one letter more no longer fits.
        std::vector<std::string> names;
        size_t used = 0;
        // Each "F%08d" name is 10 bytes with its zero. For a room of 2044 the loop stops when used
        // reaches 2030, after 203 names. For 3066 it stops at 3050, after 305 names.
        for (int i = 0; used + 10 <= c.room - 8; ++i, used += 10) {
            char n[16];
            std::snprintf(n, sizeof n, "F%08d", i);
            names.push_back(n);
        }
        // The X name pads the table to three bytes short of the room: 2044 - 3 - 2030 - 1 gives 10
        // letters, and with its zero the table reaches 2041. For 3066 it is 12 letters, reaching
        // 3063.
        names.push_back(std::string(c.room - 3 - used - 1, 'X'));
        TDbFixture db(names, c.thirdHeader);
        db.Add(Device("PIC16F84"));
        Use(db);
        // AB's index is one past the names already in the table.
        EXPECT_EQ(pc_chipr::AddFuseName("AB"), int(names.size()) + 1)
            << "two letters and a zero fit";
        const std::string fits = Bytes();
        try {
            pc_chipr::AddFuseName("C");
            ADD_FAILURE() << "a name past the room was taken";
        } catch (const pc_chipr::EDeviceDbError& e) {
            EXPECT_NE(std::string(e.what()).find("does not fit"), std::string::npos) << e.what();
        }
        // The refusal leaves the file exactly as it was after AB was added.
        EXPECT_TRUE(Bytes() == fits) << "nothing written";
        EXPECT_EQ(Find("PIC16F84").Name(), "PIC16F84") << "the table never spills into the records";
        // The refused name leaves the in-memory table alone: AB is still found at its index.
        EXPECT_EQ(pc_chipr::FuseName(uint16_t(names.size() + 1)), "AB");
    }
}

TEST_F(Writer, AppendDeviceTakesAFreeSlotForOneBlockAndTheEndForTwo) {
    TDbFixture db({"NOWDT"});
    db.Add(Device("PIC16F84"));
    // Add returns the record's block position. Removing this two-block @UNUSED record frees only
    // its first block; the second still reads as a continuation.
    uint32_t unused = db.Add(Device("@UNUSED", true));  // two blocks: its second is left over
    uint32_t last = db.Add(Device("PIC16F877"));
    Use(db);

    // The free slot is one block, so the two-block record takes last + 1 and last + 2.
    pc_chipr::AppendDevice(Device("PIC18F452", true, 1));
    EXPECT_EQ(pc_chipr::LastPosition(), last + 1) << "a two-block record goes at the end";
    pc_chipr::AppendDevice(Device("PIC16F628", false, 2));
    EXPECT_EQ(pc_chipr::LastPosition(), unused)
        << "a one-block record takes the deleted one's place";
    // The only free slot was used by PIC16F628, so this record lands after PIC18F452, at last + 3.
    pc_chipr::AppendDevice(Device("PIC12F675", false, 3));
    EXPECT_EQ(pc_chipr::LastPosition(), last + 3) << "no free slot left: the end";

    EXPECT_EQ(Walk(), (std::vector<std::string>{"PIC16F84", "PIC16F628", "@CONT", "PIC16F877",
                                                "PIC18F452", "PIC12F675"}))
        << "the deleted record's second block stays as a @CONT block";
    EXPECT_EQ(Find("PIC18F452").RawFuseMask(81), 0x0F);
    EXPECT_EQ(Find("PIC16F628").CDeviceId(), 2);
}

TEST_F(Writer, UpdateDeviceGrowsAndShrinksRecordsAndLeavesTheOthersAlone) {
    TDbFixture db({"NOWDT"});
    db.Add(Device("PIC16F84"));
    uint32_t grown = db.Add(Device("PIC18F452"));
    db.Add(Device("PIC16F877", false, 7));
    db.Add(Device("PIC18F4550", true, 8));
    Use(db);
    // Kept to show that moving the later records does not change them.
    const TDeviceRecord after = Find("PIC18F4550");

    TDeviceRecord rec = Find("PIC18F452");
    // FindDevice leaves LastPosition on the record it found, and UpdateDevice writes at that
    // position.
    EXPECT_EQ(pc_chipr::LastPosition(), grown);
    rec.SetSecondBlock(1);
    rec.SetFuse(81, 0x30, 0x10, 1);
    pc_chipr::UpdateDevice(rec);
    EXPECT_EQ(Find("PIC18F452").RawFuseMask(81), 0x30);
    EXPECT_EQ(Find("PIC16F877").CDeviceId(), 7);
    // LastPosition here comes from the Find of PIC16F877 just above. That record was at grown + 1
    // and now sits at grown + 2, because PIC18F452 takes one more block.
    EXPECT_EQ(pc_chipr::LastPosition(), grown + 2) << "later records moved one block on";
    EXPECT_EQ(Find("PIC18F4550"), after) << "and are read back unchanged";

    rec = Find("PIC18F452");
    rec.SetSecondBlock(0);
    pc_chipr::UpdateDevice(rec);
    // Shrinking does not pull the later records back: the freed block stays behind as "@CONT".
    EXPECT_EQ(Walk(), (std::vector<std::string>{"PIC16F84", "PIC18F452", "@CONT", "PIC16F877",
                                                "PIC18F4550"}));
    EXPECT_EQ(Find("PIC18F452").RawFuseMask(81), 0) << "one block again";
    EXPECT_EQ(Find("PIC18F4550"), after);

    rec = Find("PIC16F877");
    rec.SetCDeviceId(77);
    // A change of CDeviceId only is written in place; the block count stays at five.
    pc_chipr::UpdateDevice(rec);
    EXPECT_EQ(Find("PIC16F877").CDeviceId(), 77);
    EXPECT_EQ(Walk().size(), 5u);
}

TEST_F(Writer, WalksStartAfterTheHeaderBlocksEvenWhenTheTableFillsThem) {
    // A table that runs to the last byte of the third header block: bytes
    // 1023 of the header blocks hold letters, which are no second-block flags.
    std::vector<std::string> names;
    // Each name is 10 bytes with its zero, so the 306 names take 3060 of the 3066 bytes of room.
    for (int i = 0; i < 306; ++i) names.push_back("NAME" + std::to_string(10000 + i));
    names.push_back("LASTNAMES");  // 3060 + 10 bytes; the room cuts its zero and more
    TDbFixture db(names, true);
    // Confirms that bytes 1023 and 3071 hold letters before the test relies on that.
    ASSERT_NE(db.Data()[1023], 0);
    ASSERT_NE(db.Data()[3 * 1024 - 1], 0);
    // This first record sits right after the third header block and stands as the free slot.
    uint32_t free = db.Add(Device("@UNUSED"));
    TDeviceRecord style = TDbFixture::Device("@ICDA 14-bit", TDeviceFamily::Pic14Bit);
    style.SetSecondBlock(1);
    style.MarkContinuation();
    db.Add(style);
    db.Add(TDbFixture::Device("@ICDB PIC18", TDeviceFamily::Pic18));
    Use(db);

    std::vector<std::string> seen;
    // Returning true keeps the walk going. The void* is the argument given to EnumerateIcdRecords,
    // here nullptr.
    auto collect = [&](TDeviceRecord& r, void*) {
        seen.push_back(r.Name());
        return true;
    };
    EXPECT_TRUE(pc_chipr::EnumerateIcdRecords(collect, nullptr));
    // Only the two "@ICD" records are reported, not @UNUSED.
    EXPECT_EQ(seen, (std::vector<std::string>{"@ICDA 14-bit", "@ICDB PIC18"}));
    seen.clear();
    EXPECT_FALSE(pc_chipr::EnumerateIcdRecords(
        [&](TDeviceRecord& r, void*) {
            seen.push_back(r.Name());
            return false;
        },
        nullptr));
    EXPECT_EQ(seen.size(), 1u) << "a false answer ends the walk";

    pc_chipr::AppendDevice(Device("PIC16F84"));
    EXPECT_EQ(pc_chipr::LastPosition(), free) << "the free slot right after the headers is found";
    // The table already fills the header room, so another name is refused.
    EXPECT_THROW(pc_chipr::AddFuseName("MORE"), pc_chipr::EDeviceDbError);

    pc_chipr::SetDeviceDb((dir_ / "missing.dat").string());
    bool called = false;
    // A missing database is walked as empty: the result is true and the callback never runs.
    EXPECT_TRUE(pc_chipr::EnumerateIcdRecords([&](TDeviceRecord&, void*) { return called = true; },
                                              nullptr));
    EXPECT_FALSE(called);
}

TEST_F(Writer, WritesThatCannotBeMadeChangeNothing) {
    TDbFixture db({"NOWDT"});
    db.Add(Device("PIC16F84"));
    Use(db);
    const std::string before = Bytes();

    // Positions 1 and 9 hold no record block of this database, so UpdateDevice refuses to write at
    // either.
    pc_chipr::SetLastPosition(1);
    EXPECT_THROW(pc_chipr::UpdateDevice(Device("PIC16F84")), pc_chipr::EDeviceDbError)
        << "a header block is no record";
    pc_chipr::SetLastPosition(9);
    EXPECT_THROW(pc_chipr::UpdateDevice(Device("PIC16F84")), pc_chipr::EDeviceDbError);

    // The file is read-only, so every write below must fail with the platform write error and
    // leave the bytes alone.
    std::filesystem::permissions(
        path_, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    EXPECT_THROW(pc_chipr::AppendDevice(Device("PIC16F877")), platform::EFileWriteError);
    EXPECT_THROW(pc_chipr::AddFuseName("PUT"), platform::EFileWriteError);
    // Sets LastPosition to PIC16F84, so the next UpdateDevice gets as far as the write itself.
    Find("PIC16F84");
    EXPECT_THROW(pc_chipr::UpdateDevice(Device("PIC16F84", true)), platform::EFileWriteError);
    EXPECT_TRUE(Bytes() == before);

    // 3000 bytes is not a whole number of 1024-byte blocks.
    qeltest::WriteText(path_.string() + ".half", before.substr(0, 3000));
    // Write access is given back so that the directory's files can be handled normally again.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
    pc_chipr::SetDeviceDb(path_.string() + ".half");
    EXPECT_THROW(pc_chipr::AppendDevice(Device("PIC16F877")), pc_chipr::EDeviceDbError)
        << "a file that is not whole blocks is not extended";
    pc_chipr::SetDeviceDb((dir_ / "missing.dat").string());
    EXPECT_THROW(pc_chipr::AppendDevice(Device("PIC16F877")), pc_chipr::EDeviceDbError);

    // Replaced, since the editor looked at it, by a file far larger than a
    // database can be: refused unread, left as it is.
    const std::filesystem::path huge = dir_ / "huge.dat";
    qeltest::MakeSparseFile(huge);
    pc_chipr::SetDeviceDb(huge.string());
    try {
        pc_chipr::AppendDevice(Device("PIC16F877"));
        ADD_FAILURE() << "a huge database was read";
    } catch (const pc_chipr::EDeviceDbError& e) {
        EXPECT_EQ(std::string(e.what()), huge.string() + " is " +
                                             std::to_string(qeltest::kHugeFileBytes) +
                                             " bytes; a device database holds at most "
                                             "102400000 bytes");
    }
    EXPECT_EQ(std::filesystem::file_size(huge), qeltest::kHugeFileBytes);
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is in kilobytes on Linux. Keeping peak memory under the limit shows the huge file
    // was refused without being loaded.
    EXPECT_LT(uint64_t(usage.ru_maxrss) * 1024, qeltest::kRefusalPeakBytes);
}

// The fixed sequence of the kill and failure tests: a new fuse name, a
// record into a free slot, one record grown to two blocks, one rewritten in
// place, a two-block record appended, the grown one shrunk again.
void RunSequence() {
    // Each step below is repeated in SequenceStates with a snapshot after it. A change here must
    // be made there too, or the kill test will find states that no step produced.
    pc_chipr::AddFuseName("KILLFUSE");
    pc_chipr::AppendDevice(Device("PIC16F628", false, 1));
    TDeviceRecord rec;
    // FindDevice sets the position that UpdateDevice writes to, so each update must come right
    // after its find.
    pc_chipr::FindDevice("PIC16F84", rec);
    rec.SetSecondBlock(1);
    rec.MarkContinuation();
    rec.SetFuse(81, 1, 1, 1);
    pc_chipr::UpdateDevice(rec);
    pc_chipr::FindDevice("PIC16F877", rec);
    rec.SetCDeviceId(99);
    pc_chipr::UpdateDevice(rec);
    pc_chipr::AppendDevice(Device("PIC18F452", true, 2));
    pc_chipr::FindDevice("PIC16F84", rec);
    rec.SetSecondBlock(0);
    pc_chipr::UpdateDevice(rec);
}

TDbFixture SequenceStart() {
    TDbFixture db({"NOWDT", "WDT"});
    db.Add(Device("PIC16F84"));
    db.Add(Device("@UNUSED"));
    db.Add(Device("PIC16F877"));
    // Every third filler, 14 of the 40, has two blocks. Growing PIC16F84 then moves 42 later
    // records of mixed sizes.
    for (int i = 0; i < 40; ++i) db.Add(Device("FILL" + std::to_string(i), i % 3 == 0, uint8_t(i)));
    return db;
}

// Every state the sequence passes through, replayed in this process.
std::vector<std::string> SequenceStates(const std::filesystem::path& path) {
    // states[0] is the untouched file and each later entry follows one write, so there are seven
    // states in all.
    std::vector<std::string> states{qeltest::ReadText(path)};
    auto step = [&] { states.push_back(qeltest::ReadText(path)); };
    pc_chipr::AddFuseName("KILLFUSE");
    step();
    pc_chipr::AppendDevice(Device("PIC16F628", false, 1));
    step();
    TDeviceRecord rec;
    pc_chipr::FindDevice("PIC16F84", rec);
    rec.SetSecondBlock(1);
    rec.MarkContinuation();
    rec.SetFuse(81, 1, 1, 1);
    pc_chipr::UpdateDevice(rec);
    step();
    pc_chipr::FindDevice("PIC16F877", rec);
    rec.SetCDeviceId(99);
    pc_chipr::UpdateDevice(rec);
    step();
    pc_chipr::AppendDevice(Device("PIC18F452", true, 2));
    step();
    pc_chipr::FindDevice("PIC16F84", rec);
    rec.SetSecondBlock(0);
    pc_chipr::UpdateDevice(rec);
    step();
    return states;
}

TEST_F(Writer, AKilledWriterLeavesADatabaseTheSequencePassedThrough) {
    const TDbFixture start = SequenceStart();
    start.Save(path_);
    pc_chipr::SetDeviceDb(path_.string());
    // The sequence is timed once in-process, and that time sets how long the kill delays may run.
    const auto t0 = std::chrono::steady_clock::now();
    RunSequence();
    const auto took = std::chrono::steady_clock::now() - t0;
    // RunSequence changed the file, so the start is saved again before the replay.
    start.Save(path_);
    const std::vector<std::string> states = SequenceStates(path_);
    ASSERT_EQ(states.back(), Bytes()) << "the replay matches the sequence";

    std::map<size_t, int> landed;
    // Kill delays range over 1.25 times the measured time plus 50 microseconds, so some kills land
    // after the sequence has finished.
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(took * 5 / 4) +
                      std::chrono::microseconds(50);
    for (int round = 0; round < 200; ++round) {
        start.Save(path_);
        int ready[2];
        // The child writes one byte once it is running, so the delay is measured from the start of
        // the sequence and not from the fork.
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            char go = 1;
            if (::write(ready[1], &go, 1) != 1) ::_exit(3);
            try {
                // An exception exits with 2 and a failed handshake with 3. Either makes the
                // parent's check below fail.
                RunSequence();
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        char go = 0;
        ASSERT_EQ(::read(ready[0], &go, 1), 1);
        ::close(ready[0]);
        // The delay is span × ((round × 37) mod 200) / 200. Since 37 and 200 share no factor, the
        // 200 rounds use each fraction 0/200 to 199/200 once; round 1, for example, waits 37/200
        // of the span.
        std::this_thread::sleep_for(span * ((round * 37) % 200) / 200);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // Only a child that exited on its own with a nonzero code fails. A killed child, or one
        // that finished with 0, passes.
        ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) != 0)
            << "the sequence failed in round " << round;

        const std::string now = Bytes();
        size_t state = 0;
        while (state < states.size() && states[state] != now) ++state;
        ASSERT_LT(state, states.size()) << "round " << round << ": the database is in no state "
                                        << "the sequence passes through";
        ++landed[state];
        // After each kill a fresh write must still succeed.
        EXPECT_GT(pc_chipr::AddFuseName("AFTER"), 0) << "the next write works, round " << round;
        // The lower-case name finds the entry just added and returns its index, and that index
        // reads back as "AFTER".
        EXPECT_EQ(pc_chipr::FuseName(uint16_t(pc_chipr::AddFuseName("after"))), "AFTER");
    }
    EXPECT_GE(landed.size(), 2u) << "the kills all landed in one state";
    std::string spread;
    for (auto [state, n] : landed) spread += " " + std::to_string(state) + ":" + std::to_string(n);
    // Records which states the kills landed in as a test property, shown in the test's report.
    RecordProperty("states", spread);
}

TEST_F(Writer, AWriteBeyondTheFileSizeLimitFailsAndLeavesTheOldFileWhole) {
    SequenceStart().Save(path_);
    pc_chipr::SetDeviceDb(path_.string());
    const std::string before = Bytes();
    int pipeFd[2];
    ASSERT_EQ(::pipe(pipeFd), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFd[0]);
        ::signal(SIGXFSZ, SIG_IGN);
        // The limit is one byte below the current size, so any write that has to reach the file's
        // full size fails.
        rlimit limit{rlim_t(before.size() - 1), rlim_t(before.size() - 1)};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
        std::string message = "no error";
        // Code 1 means UpdateDevice returned without throwing; the parent reports that as an
        // unreported failure.
        int code = 1;
        try {
            TDeviceRecord rec;
            pc_chipr::FindDevice("PIC16F877", rec);
            rec.SetCDeviceId(55);
            pc_chipr::UpdateDevice(rec);
        } catch (const std::exception& e) {
            message = e.what();
            code = 0;
        }
        // The error text goes to the parent, which checks that it names the database file.
        if (::write(pipeFd[1], message.data(), message.size()) < 0) code = 4;
        ::_exit(code);
    }
    ::close(pipeFd[1]);
    std::string message;
    char buf[256];
    // Reads until end of file, which comes when the child exits and its write end closes.
    for (ssize_t n; (n = ::read(pipeFd[0], buf, sizeof buf)) > 0;) message.append(buf, size_t(n));
    ::close(pipeFd[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write reported no failure: " << message;
    EXPECT_NE(message.find("devices.dat"), std::string::npos) << message;
    EXPECT_TRUE(Bytes() == before) << "the old file is whole";
    size_t files = 0;
    // Only devices.dat may remain in the directory.
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir_.Path())) ++files;
    EXPECT_EQ(files, 1u) << "no temporary file left behind";
}

}  // namespace

namespace {

// One editor process's work: fuse names of its own and repeated saves of
// its own device, which grows to two blocks and shrinks again, so that the
// other process's records move under it. 0 when every step worked.
int EditorProcess(const std::string& device, char tag, int rounds) {
    try {
        for (int i = 1; i <= rounds; ++i) {
            // Each name is unique to its process and round, so every one of them must survive the
            // interleaving.
            pc_chipr::AddFuseName(std::string("F") + tag + std::to_string(i));
            TDeviceRecord read;
            if (!pc_chipr::FindDevice(device, read)) return 5;
            TDeviceRecord rec = read;
            rec.SetCDeviceId(uint16_t(i));
            // Odd rounds save the record as two blocks and even rounds as one, which moves the
            // records stored after it.
            rec.SetSecondBlock(i % 2);
            rec.MarkContinuation();
            // ReplaceDevice gets both the record as read and the new one.
            pc_chipr::ReplaceDevice(read, rec);
        }
    } catch (const std::exception&) {
        return 6;
    }
    return 0;
}

}  // namespace

// Two processes on one file take turns: no fuse name is lost and no save
// lands on the other's record, however their reads and writes interleave.
TEST_F(Writer, TwoProcessesSavingAtOnceLoseNothing) {
    TDbFixture db({"NOWDT"});
    db.Add(Device("PIC18F452"));
    db.Add(Device("PIC18F4520"));
    db.Add(Device("PIC18F4550"));
    Use(db);
    constexpr int kRounds = 25;
    std::vector<pid_t> children;
    for (auto [device, tag] : {std::pair{"PIC18F452", 'A'}, std::pair{"PIC18F4550", 'B'}}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // _exit skips atexit handlers and static destructors, so the child does not run the
        // parent's test teardown.
        if (child == 0) ::_exit(EditorProcess(device, tag, kRounds));
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "an editor process failed: " << status;
    }
    std::map<std::string, int> seen;
    for (const std::string& name : Walk()) ++seen[name];
    EXPECT_EQ(seen["PIC18F452"], 1);
    EXPECT_EQ(seen["PIC18F4520"], 1);
    EXPECT_EQ(seen["PIC18F4550"], 1);
    // Both editors end on round 25, so each CDeviceId must be 25.
    EXPECT_EQ(Find("PIC18F452").CDeviceId(), kRounds);
    EXPECT_EQ(Find("PIC18F4550").CDeviceId(), kRounds);
    EXPECT_EQ(Find("PIC18F4520").CDeviceId(), 0) << "the record between them is untouched";
    for (char tag : {'A', 'B'})
        for (int i = 1; i <= kRounds; ++i) {
            const std::string name = std::string("F") + tag + std::to_string(i);
            bool found = false;
            // There are 51 names in all, NOWDT plus 25 from each editor, so indices below 200
            // cover the whole table.
            for (uint16_t k = 1; k < 200 && !found; ++k) found = pc_chipr::FuseName(k) == name;
            EXPECT_TRUE(found) << name << " was lost";
        }
}

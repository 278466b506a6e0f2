/*
 * Loads library files from a temporary folder by name, looks up symbols in them and frees them,
 * and checks that a missing or unreadable library gives null. The last test takes a recursive lock
 * twice and uses short threads to see it from outside its owner.
 */
#include "platform/win/SharedLibrary.h"
#include "platform/win/RecursiveLock.h"
#include "tests/support/TempInstallerFolder.h"

#include <gtest/gtest.h>
#include <thread>

TEST(SharedLibrary, loadsByNameFromTheFolderOnly) {
    testsupport::TempInstallerFolder folder;
    ASSERT_TRUE(folder.copyFromBinDir(QStringLiteral("XP.DLL")));
    void *library = platform::loadLibrary(folder.path(), QStringLiteral("XP.DLL"));
    ASSERT_NE(library, nullptr);
    EXPECT_NE(platform::librarySymbol(library, "InitDevice"), nullptr);
    EXPECT_EQ(platform::librarySymbol(library, "NoSuchEntry"), nullptr);
    platform::freeLibrary(library);

    // The next test copies Vista.DLL from the binary folder, so it exists there but not here. Null
    // shows that only the given folder is searched.
    EXPECT_EQ(platform::loadLibrary(folder.path(), QStringLiteral("Vista.DLL")), nullptr);
    EXPECT_FALSE(platform::lastLibraryError().isEmpty());
    // Both calls accept a null handle, so the result of a failed load may be passed on.
    EXPECT_EQ(platform::librarySymbol(nullptr, "InitDevice"), nullptr);
    platform::freeLibrary(nullptr);
}

// As Windows finds it: a folder carried over may hold "xp.dll" or "Vista.dll".
TEST(SharedLibrary, fileInOtherLetterCase_isLoaded) {
    testsupport::TempInstallerFolder folder;
    ASSERT_TRUE(folder.copyFromBinDir(QStringLiteral("Vista.DLL"), QStringLiteral("vista.dll")));
    void *library = platform::loadLibrary(folder.path(), QStringLiteral("Vista.DLL"));
    ASSERT_NE(library, nullptr);
    EXPECT_NE(platform::librarySymbol(library, "InitDevice"), nullptr);
    platform::freeLibrary(library);
    EXPECT_EQ(platform::loadLibrary(folder.path(), QStringLiteral("XP.DLL")), nullptr);
}

TEST(SharedLibrary, aFileThatIsNoLibrary_doesNotLoad) {
    testsupport::TempInstallerFolder folder;
    folder.writeFile(QStringLiteral("XP.DLL"), "not a library");
    EXPECT_EQ(platform::loadLibrary(folder.path(), QStringLiteral("XP.DLL")), nullptr);
}

TEST(RecursiveLock, ownerTakesItAgain_otherThreadsWait) {
    platform::RecursiveLock lock;
    lock.lock();
    EXPECT_TRUE(lock.try_lock());
    bool other = true;
    // Joining at once makes the result ready to read and keeps the two threads from touching it
    // together.
    std::thread([&] { other = lock.try_lock(); }).join();
    EXPECT_FALSE(other);
    // Two locks by the owner need two unlocks before another thread can take it.
    lock.unlock();
    lock.unlock();
    std::thread([&] {
        other = lock.try_lock();
        if (other)
            lock.unlock();
    }).join();
    EXPECT_TRUE(other);
}

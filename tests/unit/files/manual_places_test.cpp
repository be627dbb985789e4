/*
 * Checks where the manual is looked for. ManualPlaces gives the file in the current folder first,
 * then share/doc/kvn5412ds under the parent of the programs folder. FindManual returns the first
 * place holding a regular file, and nothing if none does.
 */
#include "app/manual_places.h"

#include <gtest/gtest.h>

#include "file_fixtures.h"

namespace kvn {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WriteBytes;

TEST(ManualPlaces, CurrentFolderFirstThenTheInstalledDocumentationFolder) {
  const std::vector<fs::path> places = ManualPlaces("/home/service/station7", "/usr/bin");
  EXPECT_EQ(places, (std::vector<fs::path>{"/home/service/station7/re kvn5412-27(ds).pdf",
                                           "/usr/share/doc/kvn5412ds/re kvn5412-27(ds).pdf"}));
  // An installation under another prefix keeps its documentation beside its programs.
  EXPECT_EQ(ManualPlaces("/tmp", "/opt/kvn/bin").back(),
            fs::path("/opt/kvn/share/doc/kvn5412ds/re kvn5412-27(ds).pdf"));
}

TEST(ManualPlaces, TheFirstPlaceHoldingTheManualIsTaken) {
  const TempDir root;
  const fs::path current = root.path() / "work";
  const fs::path programs = root.path() / "usr/bin";
  fs::create_directories(current);
  fs::create_directories(root.path() / "usr/share/doc/kvn5412ds");
  const std::vector<fs::path> places = ManualPlaces(current, programs);

  EXPECT_EQ(FindManual(places), std::nullopt);
  // A folder of the manual's name is no manual.
  fs::create_directory(places[0]);
  EXPECT_EQ(FindManual(places), std::nullopt);
  fs::remove(places[0]);

  // With only the documentation copy present that copy is found; once the current folder holds one
  // too, the current folder wins.
  WriteBytes(places[1].string(), {'%', 'P', 'D', 'F'});
  EXPECT_EQ(FindManual(places), places[1]);
  WriteBytes(places[0].string(), {'%', 'P', 'D', 'F'});
  EXPECT_EQ(FindManual(places), places[0]);
}

}  // namespace
}  // namespace kvn

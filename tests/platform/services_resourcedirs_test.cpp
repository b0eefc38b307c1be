// Where a binary looks for its assets and fonts: beside itself (a build), in ../share/<name>/
// (an installed copy), or where TQ_ASSETS_DIR says.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/ResourceDirs.h"
#include "services_support.h"

namespace {

namespace fs = std::filesystem;

struct LayoutCase {
    const char* name;
    std::vector<std::string> folders;  // made under the scratch root
    const char* installName;
    std::optional<std::string> envAssets;
    std::string assets;  // expected, relative to the root ("@env" for the variable's value)
    std::string fonts;
};

class ResourceLayout : public ::testing::TestWithParam<LayoutCase> {
protected:
    void TearDown() override { unsetenv("TQ_ASSETS_DIR"); }
};

TEST_P(ResourceLayout, FindsEachFolderInTheFirstPlaceThatHasIt) {
    const auto& c = GetParam();
    tqtest::TempDir root;
    for (const auto& f : c.folders) fs::create_directories(root.path() / f);
    if (c.envAssets) setenv("TQ_ASSETS_DIR", c.envAssets->c_str(), 1);
    else unsetenv("TQ_ASSETS_DIR");

    const platform::ResourceDirs dirs = platform::findResourceDirs(root.path() / "bin", c.installName);
    EXPECT_EQ(dirs.assets, c.assets == "@env" ? fs::path(*c.envAssets) : root.path() / c.assets);
    EXPECT_EQ(dirs.fonts, root.path() / c.fonts);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ResourceLayout,
    ::testing::Values(
        LayoutCase{"BuildTree", {"bin/assets", "bin/fonts", "share/tq/assets", "share/tq/fonts"}, "tq", {},
                   "bin/assets", "bin/fonts"},
        LayoutCase{"Installed", {"bin", "share/tq/assets", "share/tq/fonts"}, "tq", {}, "share/tq/assets",
                   "share/tq/fonts"},
        LayoutCase{"EachFolderOnItsOwn", {"bin/fonts", "share/tq/assets"}, "tq", {}, "share/tq/assets", "bin/fonts"},
        // Neither place: the installed one, so the errors name where the files belong.
        LayoutCase{"NeitherNamesTheInstalledPlace", {"bin"}, "tq", {}, "share/tq/assets", "share/tq/fonts"},
        LayoutCase{"NoInstallNameLooksBesideOnly", {"share/tq/assets"}, "", {}, "bin/assets", "bin/fonts"},
        LayoutCase{"VariableOverridesTheAssetsOnly", {"bin/assets", "bin/fonts"}, "tq", "/elsewhere/assets", "@env",
                   "bin/fonts"},
        LayoutCase{"EmptyVariableIsUnset", {"bin/assets"}, "tq", "", "bin/assets", "share/tq/fonts"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExecutableDir, IsTheFolderOfThisTestBinary) {
    const fs::path dir = platform::executableDir();
    EXPECT_TRUE(fs::is_directory(dir)) << dir;
    EXPECT_TRUE(fs::exists(dir / "tq_platform_tests")) << dir;
}

}  // namespace

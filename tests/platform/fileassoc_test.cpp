// Our entry among the default applications of mimeapps.list: put first and
// taken away again, another program's lines stay as they were.
#include "platform/fileassoc.h"

#include <gtest/gtest.h>

#include "tests/support/tempdir.h"

namespace {

TEST(FileAssociations, RemovingOurEntryLeavesItDefaultNowhere) {
    const std::string type = "application/x-qel-project";
    const struct {
        const char* what;
        std::string before, after;
    } cases[] = {
        {"others keep their order",
         "[Default Applications]\n" + type + "=a.desktop;qel.desktop;b.desktop;\n",
         "[Default Applications]\n" + type + "=a.desktop;b.desktop;\n"},
        {"a line of ours alone goes",
         "[Default Applications]\nx/y=a.desktop;\n" + type + "=qel.desktop;\n",
         "[Default Applications]\nx/y=a.desktop;\n"},
        // A hand-edited file naming the type twice: the second line would
        // make us the default again.
        {"the type named twice",
         "[Default Applications]\n" + type + "=qel.desktop;\n" + type + "=qel.desktop;\n",
         "[Default Applications]\n"},
        {"another section is not ours", "[Added Associations]\n" + type + "=qel.desktop;\n",
         "[Added Associations]\n" + type + "=qel.desktop;\n"},
    };
    for (const auto& c : cases) {
        qeltest::TempDir dir;
        qeltest::WriteText(dir / "config" / "mimeapps.list", c.before);
        platform::TFileAssociations assoc("qel.desktop", "qel", dir / "data", dir / "config");
        assoc.RemoveDefault(type);
        EXPECT_FALSE(assoc.IsDefault(type)) << c.what;
        EXPECT_EQ(qeltest::ReadText(dir / "config" / "mimeapps.list"), c.after) << c.what;
    }
}

}  // namespace

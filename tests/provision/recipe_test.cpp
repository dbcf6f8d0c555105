#include "provision/recipe.h"

#include "tests/support/temp_folder.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

TEST(Recipe, ReadsEveryKeyWithPathsFromTheRecipesFolder)
{
    TempFolder t;
    const std::string text = R"({"name": "hall", "firmware": {"image": "fw/a.bin", "partition": 1, "version": "v1.3.0"},
        "parameters": "/abs/p.xml", "thresholds": {"moving": 3.5, "motionless": 2}, "report": true, "output": "out"})";
    t.Write("line/r.json", text);
    ProvisionRecipe r;
    std::string error;
    ASSERT_TRUE(LoadRecipe(t / "line/r.json", &r, &error)) << error;
    EXPECT_EQ(r.name, "hall");
    ASSERT_TRUE(r.firmware);
    EXPECT_EQ(r.firmware->image, (t.Path() / "line/fw/a.bin").string());
    EXPECT_EQ(r.firmware->partition, 1);
    EXPECT_EQ(r.firmware->version, "v1.3.0");
    EXPECT_EQ(r.parameters, "/abs/p.xml");
    ASSERT_TRUE(r.thresholds);
    EXPECT_DOUBLE_EQ(r.thresholds->moving, 3.5);
    EXPECT_DOUBLE_EQ(r.thresholds->motionless, 2.0);
    EXPECT_TRUE(r.report);
    EXPECT_EQ(r.output, (t.Path() / "line/out").string());
    EXPECT_EQ(r.sha256, QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256).toHex().toStdString());
}

TEST(Recipe, OnlyTheNameIsRequired)
{
    ProvisionRecipe r;
    std::string error;
    ASSERT_TRUE(ParseRecipe(R"({"name": "n"})", "/x", &r, &error)) << error;
    EXPECT_FALSE(r.firmware);
    EXPECT_FALSE(r.thresholds);
    EXPECT_TRUE(r.parameters.empty());
    EXPECT_FALSE(r.report);
}

TEST(Recipe, RefusesWhatIsNotARecipeNamingTheKey)
{
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {R"({"name": "n", "paramters": "p.xml"})", "unknown key \"paramters\""},
        {R"({"name": "n", "firmware": {"image": "a", "version": "v1", "partiton": 0}})", "unknown key \"partiton\" in \"firmware\""},
        {R"({"name": "n", "thresholds": {"move": 2}})", "unknown key \"move\" in \"thresholds\""},
        {R"({"firmware": {"image": "a", "version": "v1"}})", "\"name\""},
        {R"({"name": ""})", "\"name\""},
        {"{\"name\": \"a\\u001b[2J\"}", "control character"},
        {R"({"name": "n", "firmware": {"image": "a"}})", "\"version\""},
        {R"({"name": "n", "firmware": {"image": "a", "version": "v1", "partition": 1.5}})", "\"partition\""},
        {R"({"name": "n", "firmware": {"image": "a", "version": "v1", "partition": 32}})", "\"partition\""},
        {R"({"name": "n", "firmware": "a.bin"})", "\"firmware\" must be an object"},
        {R"({"name": "n", "parameters": 3})", "\"parameters\""},
        {R"({"name": "n", "thresholds": {"moving": "2"}})", "\"moving\""},
        {R"({"name": "n", "thresholds": {"moving": 0.5}})", "from 1.0 to 20.0"},
        {R"({"name": "n", "report": "yes"})", "\"report\""},
        {R"(["name"])", "one JSON object"},
        {R"({"name": "n",)", "not JSON"},
    };
    for (const auto& c : cases) {
        ProvisionRecipe r;
        std::string error;
        EXPECT_FALSE(ParseRecipe(c.text, "/x", &r, &error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " -> " << error;
    }
}

TEST(Recipe, RefusesFilesThatAreNoRecipe)
{
    TempFolder t;
    std::filesystem::create_directories(t.Path() / "dir");
    t.Write("big.json", std::string((1 << 20) + 1, ' '));
    ProvisionRecipe r;
    std::string error;
    EXPECT_FALSE(LoadRecipe(t / "missing.json", &r, &error));
    EXPECT_EQ(error, "no such file");
    EXPECT_FALSE(LoadRecipe(t / "dir", &r, &error));
    EXPECT_EQ(error, "not a regular file");
    EXPECT_FALSE(LoadRecipe(t / "big.json", &r, &error));
    EXPECT_NE(error.find("1 MiB"), std::string::npos);
}

TEST(Recipe, TheExampleInTheTreeIsARecipe)
{
    ProvisionRecipe r;
    std::string error;
    ASSERT_TRUE(LoadRecipe(std::string(HX_SOURCE_DIR) + "/examples/provision/hall.json", &r, &error)) << error;
    EXPECT_EQ(r.parameters, std::string(HX_SOURCE_DIR) + "/examples/provision/hall.xml");
    EXPECT_TRUE(std::filesystem::is_regular_file(r.parameters));
}

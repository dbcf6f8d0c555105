#include "provision/recipe.h"
#include "provision/recipe_check.h"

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
        std::string text;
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
        {R"({"name": "n", "firmware": {"image": "a", "version": ""}})", "\"version\""},
        {R"({"name": "n", "firmware": {"image": "a", "version": "latest"}})", "is no version"},
        {R"({"name": "n", "name": "m"})", "the key \"name\" is given twice"},
        {R"({"name": "n", "firmware": {"image": "a", "version": "v1", "image": "b"}})", "\"image\" is given twice"},
        {R"({"name": "n", "thresholds": {"moving": 2, "mov\u0069ng": 3}})", "\"moving\" is given twice"},
        {R"({"name": "   "})", "\"name\""},
        {"{\"name\": \"n\u00ad\"}", "control character"},
        {"{\"name\": \"" + std::string(101, 'n') + "\"}", "longer than 100"},
        {R"({"name": "n", "station": ""})", "\"station\""},
        {"{\"name\": \"n\", \"lot\": \"" + std::string(65, 'l') + "\"}", "\"lot\" is longer than 64"},
        {R"({"name": "n", "operator": 7})", "\"operator\" must be a text"},
        {R"({"name": "n", "report": {"seconds": 0.5}})", "from 1 to 3600"},
        {R"({"name": "n", "report": {"seconds": 3601}})", "from 1 to 3600"},
        {R"({"name": "n", "report": {"second": 5}})", "unknown key \"second\" in \"report\""},
    };
    for (const auto& c : cases) {
        ProvisionRecipe r;
        std::string error;
        EXPECT_FALSE(ParseRecipe(c.text, "/x", &r, &error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " -> " << error;
    }
}

TEST(Recipe, ReportLengthAndRunLabels)
{
    const struct {
        const char* text;
        bool report;
        double seconds;
    } cases[] = {
        {R"({"name": "n", "report": true})", true, 60},
        {R"({"name": "n", "report": false})", false, 60},
        {R"({"name": "n", "report": {"seconds": 5}})", true, 5},
        {R"({"name": "n", "report": {}})", true, 60},
    };
    for (const auto& c : cases) {
        ProvisionRecipe r;
        std::string error;
        ASSERT_TRUE(ParseRecipe(c.text, "/x", &r, &error)) << c.text << ": " << error;
        EXPECT_EQ(r.report, c.report) << c.text;
        EXPECT_DOUBLE_EQ(r.reportSeconds, c.seconds) << c.text;
    }
    ProvisionRecipe r;
    std::string error;
    ASSERT_TRUE(ParseRecipe(R"({"name": "门限 hall", "station": "B2", "operator": "li", "lot": "L-7"})", "/x", &r, &error))
        << error;
    EXPECT_EQ(r.name, "门限 hall");
    EXPECT_EQ(r.station, "B2");
    EXPECT_EQ(r.operatorName, "li");
    EXPECT_EQ(r.lot, "L-7");
}

TEST(RecipeFiles, EverythingTheRecipeNamesIsCheckedFirst)
{
    TempFolder t;
    const std::string image = std::string("\x7f\x01\x02\x03", 4) + std::string(60, '\x10');
    t.Write("fw/a.bin", image);
    t.Write("fw/text.bin", std::string(100, 'a'));
    t.Write("fw/empty.bin", "");
    t.Write("p/ok.xml", "<?xml version=\"1.0\"?><RadarParam DetectRangeMax=\"7\" TriggerGate0Threshold=\"30\"/>");
    t.Write("p/broken.xml", "<RadarParam DetectRangeMax=");
    t.Write("p/other.xml", "<Other/>");
    t.Write("p/far.xml", "<RadarParam DetectRangeMax=\"40\"/>");
    t.Write("p/loud.xml", "<RadarParam TriggerGate3Threshold=\"120\"/>");
    const struct {
        const char* image;  // "" none
        const char* params;  // "" none
        const char* error;  // "" passes
    } cases[] = {
        {"fw/a.bin", "p/ok.xml", ""},
        {"", "", ""},
        {"fw/missing.bin", "p/ok.xml", "image"},
        {"fw/text.bin", "", "text"},
        {"fw/empty.bin", "", "empty"},
        {"fw", "", "image"},
        {"fw/a.bin", "p/missing.xml", "no such file"},
        {"fw/a.bin", "p/broken.xml", "not well-formed XML"},
        {"fw/a.bin", "p/other.xml", "no RadarParam"},
        {"", "p/far.xml", "DetectRangeMax = 40 is outside the limits 0 to 12"},
        {"", "p/loud.xml", "TriggerGate3Threshold = 120"},
    };
    for (const auto& c : cases) {
        ProvisionRecipe r;
        r.name = "n";
        if (*c.image) r.firmware = RecipeFirmware{t / c.image, 0, "v1.3.0"};
        if (*c.params) r.parameters = t / c.params;
        RecipeFileSums sums;
        std::string error;
        EXPECT_EQ(CheckRecipeFiles(r, &sums, &error), !*c.error) << c.image << " " << c.params << ": " << error;
        if (*c.error) {
            EXPECT_NE(error.find(c.error), std::string::npos) << c.image << " " << c.params << ": " << error;
            continue;
        }
        const auto sha = [](const std::string& bytes) {
            return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256).toHex().toStdString();
        };
        EXPECT_EQ(sums.image, *c.image ? sha(image) : "");
        EXPECT_EQ(sums.parameters, *c.params ? sha(ReadText(t / c.params)) : "");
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
    // Its image is in the tree too, and so the README's example runs as written.
    RecipeFileSums sums;
    EXPECT_TRUE(CheckRecipeFiles(r, &sums, &error)) << error;
}

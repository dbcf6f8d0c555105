// One QApplication for the widget tests (offscreen platform, set by CTest).
#include <QApplication>

#include <gtest/gtest.h>

namespace {
class QtAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // A platform already chosen is kept. This must precede the QApplication, which reads the
        // variable when it is built.
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication keeps references to argc and argv, so they must outlive this call.
        static int argc = 1;
        static char name[] = "hx_charts_widget_tests";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QApplication> m_app;
};
// Registered during static initialisation, before the tests run; GoogleTest owns and deletes it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);
}  // namespace

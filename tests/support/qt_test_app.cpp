// One QApplication for a whole GoogleTest program (offscreen platform unless the caller chose
// another). Linked as an object library so its registration is never dropped by the linker.
#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {
class QtAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!QCoreApplication::instance()) m_app = std::make_unique<QApplication>(m_argc, m_argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    int m_argc = 1;
    char m_name[16] = "hx_tests";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_app;
};

[[maybe_unused]] ::testing::Environment* const g_qtApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);
}  // namespace

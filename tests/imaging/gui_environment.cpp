// One GUI application for the whole test program: fonts need it.
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!QCoreApplication::instance()) m_app = new QGuiApplication(m_argc, m_argv);
    }
    void TearDown() override
    {
        delete m_app;
        m_app = nullptr;
    }

private:
    // QGuiApplication keeps a reference to m_argc and uses m_argv for as long as it lives, so both
    // are members that outlast it. The argument list ends with a null pointer, as in main.
    int m_argc = 1;
    char m_name[16] = "imaging_tests";
    char* m_argv[2] = {m_name, nullptr};
    QGuiApplication* m_app = nullptr;
};

[[maybe_unused]] ::testing::Environment* const g_gui = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

}  // namespace

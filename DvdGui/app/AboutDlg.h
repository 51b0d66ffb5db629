#pragma once
// "About Quillmoor Pro": the program's icon, name and version, the maker's notice, two links (the
// support forum and a mail to the maker, both settings of the group "Links") and the credits
// scrolling endlessly in a panel.
#include <QDialog>

class CCreditsWnd;
class QLabel;
class QPushButton;

class CAboutDlg : public QDialog {
public:
  static constexpr const char* kSupportEntry = "SupportUrl";
  static constexpr const char* kContactEntry = "ContactMail";
  static constexpr int kCreditsId = 12;
  static constexpr int kScrollPeriodMs = 70;

  explicit CAboutDlg(QWidget* parent);
  ~CAboutDlg() override;

  int DoModal();
  CCreditsWnd* GetCredits() const { return m_credits; }
  QPushButton* GetSupportLink() const { return m_support; }
  QPushButton* GetContactLink() const { return m_contact; }
  QLabel* GetVersionLabel() const { return m_version; }

private:
  void FillCredits();

  QLabel* m_version = nullptr;
  QPushButton* m_support = nullptr;
  QPushButton* m_contact = nullptr;
  CCreditsWnd* m_credits = nullptr;
};

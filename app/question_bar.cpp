/*
 * Shows one message at a time in a coloured strip with either Yes and No or OK alone. Ask fills
 * the strip and shows it; a click on a button goes through Answer, which hides the strip and
 * reports the choice in the answered signal. Dismiss hides it without reporting anything.
 */
#include "app/question_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace korvane {

CQuestionBar::CQuestionBar(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("questionBar"));
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  // Background and text colour are set as a pair, so the text stays readable when the desktop
  // theme uses light text.
  QPalette shade = palette();
  shade.setColor(QPalette::Window, QColor(255, 244, 206));
  shade.setColor(QPalette::WindowText, Qt::black);
  setPalette(shade);

  icon_ = new QLabel(this);
  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("questionText"));
  text_->setWordWrap(true);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  yes_ = new QPushButton(QStringLiteral("&Yes"), this);
  yes_->setObjectName(QStringLiteral("questionYes"));
  no_ = new QPushButton(QStringLiteral("&No"), this);
  no_->setObjectName(QStringLiteral("questionNo"));
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setObjectName(QStringLiteral("questionOk"));

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(8, 4, 8, 4);
  layout->addWidget(icon_);
  layout->addWidget(text_, 1);
  layout->addWidget(yes_);
  layout->addWidget(no_);
  layout->addWidget(ok_);

  connect(yes_, &QPushButton::clicked, this, [this] { Answer(MessageAnswer::kYes); });
  connect(no_, &QPushButton::clicked, this, [this] { Answer(MessageAnswer::kNo); });
  connect(ok_, &QPushButton::clicked, this, [this] { Answer(MessageAnswer::kOk); });
  hide();
}

void CQuestionBar::Ask(const QString& text, MessageButtons buttons) {
  const bool question = buttons == MessageButtons::kYesNo;
  // Outer white space goes and inner tabs become spaces: "\tReplace\tit?\n" is shown as "Replace
  // it?".
  QString shown = text.trimmed();
  shown.replace(QLatin1Char('\t'), QLatin1Char(' '));
  text_->setText(shown);
  const int size = style()->pixelMetric(QStyle::PM_SmallIconSize);
  icon_->setPixmap(style()
                       ->standardIcon(question ? QStyle::SP_MessageBoxQuestion
                                               : QStyle::SP_MessageBoxInformation)
                       .pixmap(size, size));
  yes_->setVisible(question);
  no_->setVisible(question);
  ok_->setVisible(!question);
  // No takes the focus for a question, so a stray press of the space bar declines rather than
  // agrees.
  show();
  (question ? no_ : ok_)->setFocus();
}

void CQuestionBar::Dismiss() {
  text_->clear();
  hide();
}

QString CQuestionBar::Text() const { return text_->text(); }

void CQuestionBar::Answer(MessageAnswer answer) {
  // Hidden before the signal, because a receiver may call Ask with the next message at once;
  // hiding afterwards would remove that one.
  Dismiss();
  emit answered(answer);
}

}  // namespace korvane

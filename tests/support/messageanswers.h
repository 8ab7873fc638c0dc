#pragma once

// Message boxes answered without a user: each box's text is collected and the button that answer
// names is pressed (the default button when the box has none such). The answer is read when a box
// comes, so a test may change it between boxes.

#include "output/messagedialog.h"

#include <QPushButton>
#include <QStringList>

inline void AnswerMessageBoxes(QStringList& texts, const TMsgDlgBtn& answer)
{
    TMessageForm::Interceptor = [&texts, &answer](TMessageForm& box) {
        texts.append(box.Text());
        QPushButton* button = box.Button(answer);
        if (!button)
            button = box.DefaultButton();
        button->click();
    };
}

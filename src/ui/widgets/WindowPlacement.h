#pragma once

class QWidget;

// Places window in the middle of the available area of the primary screen.
void centreOnScreen(QWidget* window);

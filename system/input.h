// Keyboard, mouse and pad input.
#pragma once

int StartInputSystem();
int EndInputSystem();

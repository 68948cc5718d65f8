#pragma once

// The icon of a message box, also for hosts that show no boxes.
enum class MessageIcon { None, Information, Warning, Critical, Question };

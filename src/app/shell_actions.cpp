#include "app/shell_actions.h"

ShellActions &ShellActions::shared()
{
    static ShellActions actions;
    return actions;
}

#pragma once

// Which article record tabs this edition offers.
class VelmoraEdition
{
public:
    // False for the article tabs 3 to 7, which the article form hides and refuses.
    static bool catalogTabAvailable(int index) { return index < 3 || index > 7; }
};

// Which entity record tabs this layout offers.
class VelmoraEntityLayout
{
public:
    // False for the entity tabs 3, 4, 6 and 7: the customer form neither shows, loads nor saves them.
    static bool entityTabAvailable(int index) { return index != 3 && index != 4 && index != 6 && index != 7; }
};

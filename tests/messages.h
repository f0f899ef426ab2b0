// The catalogue's texts as the player must see them, byte for byte.
#ifndef ZQ_TESTS_MESSAGES_H
#define ZQ_TESTS_MESSAGES_H

#include <string>

namespace zq_e2e {

// The title ends its own line, so the newline that opens kSeparator leaves a blank line between
// the title and the dashes.
inline const std::string kBanner = "zelQuorlamPatch v1.1\n";
// The explicit std::string in the middle makes both + operators string concatenation; two bare
// literals could not be added.
inline const std::string kSeparator = "\n" + std::string(50, '-') + "\n";

// The index is the message number, so an entry added or removed in the middle renumbers those
// after it and breaks the Msg calls below. Neighbouring literals with no comma between them are
// one message: dropping a comma after an entry would join two texts and shift the rest down by
// one.
inline const char* const kMessage[] = {
    "",
    "Annulation du patch\n",
    "Les fichiers remplacés vont être sauvegardés en <fichier>.bak\n",
    "\nVoulez-vous appliquer le patch? o/n\n",
    "\nAvez-vous lu les informations çi-dessus? o/n\n",
    "Appuyez sur une touche\n",
    "Recherche du fichier à modifier: %s\n\n",
    "Fichier trouvé\n",
    "Correction de 1 octet à l'offset %1\n",
    "Correction de %1 octets à l'offset %1\n",
    "\n* Informations:\n",
    "* Vous devez charger une partie avant d'entrer dans les cavernes sous la société.\n",
    "* Les sauvegardes effectuées dans les caves avant l'application du patch plantent le jeu.\n",
    "Fichier non trouvé\n",
    "Extraction de %1 fichiers\n\n",
    "Extraction Ok:\t%s\n",
    "Ecriture impossible:\t%s\n",
    "\n%i sur %i fichiers extraits avec succés\n",
    "O",
    "Ce fichier n'est pas celui de la version du jeu pour laquelle ce patch est fait\n",
    "Fichier protégé en écriture: retirez la lecture seule ou lancez le patch avec les droits "
    "d'administrateur\n",
    "Fichier utilisé par un autre programme: fermez le jeu puis relancez le patch\n",
    "Fichier trop court pour la correction: il est incomplet ou d'une autre version du jeu\n",
    "Sauvegarde impossible (disque plein ou protégé): le fichier n'a pas été modifié\n",
    "\nLe disque n'a pas confirmé l'écriture des fichiers: vérifiez l'espace libre puis relancez le "
    "patch\n",
    "Ce programme est endommagé (téléchargement incomplet ou modifié): téléchargez-le à nouveau\n",
    "Le relevé du patch %s est endommagé: rien n'a été modifié\n",
    "Un autre programme de patch est en cours dans ce dossier: attendez qu'il se termine puis relancez le "
    "patch\n",
    "Espace disque insuffisant: %1 Mo nécessaires, %1 Mo libres. Libérez de la place puis relancez le patch\n",
    "Ecriture impossible (disque plein):\t%s\n",
    // The take-back program's.
    "Chaque fichier modifié par le patch va être remis à partir de sa sauvegarde <fichier>.bak\n"
    "Les fichiers ajoutés par le patch vont être supprimés\n",
    "\nVoulez-vous retirer le patch? o/n\n",
    "Annulation du retrait du patch\n",
    "Retrait du patch: %1 fichiers\n\n",
    "Remis comme avant:\t%s\n",
    "Supprimé (ajouté par le patch):\t%s\n",
    "Déjà comme avant:\t%s\n",
    "Laissé tel quel (modifié depuis le patch):\t%s\n",
    "Retrait impossible:\t%s\n",
    "\n%i sur %i fichiers comme avant le patch\n",
    "\nLe disque n'a pas confirmé l'écriture des fichiers: vérifiez l'espace libre puis relancez le "
    "retrait du patch\n",
    "Aucun relevé de ce patch dans ce dossier: rien à retirer. Si le patch est en place, lancez ce "
    "programme depuis le dossier du jeu\n",
    "Le relevé trouvé ici est celui d'un autre patch: lancez le programme de retrait livré avec ce "
    "patch\n",
    "Fichier utilisé par un autre programme (fermez le jeu puis relancez le retrait):\t%s\n",
    "Fichier inaccessible à ce compte (relancez avec les droits d'administrateur):\t%s\n",
    "Laissé tel quel (sauvegarde absente ou modifiée):\t%s\n",
    "Laissé tel quel (le patch ne l'a pas modifié):\t%s\n",
    "Un autre programme de patch est en cours dans ce dossier: attendez qu'il se termine puis relancez le "
    "retrait du patch\n",
    "Ce programme ne sait pas lire les fichiers qu'il contient (format plus récent ou fenêtre de compression "
    "trop grande): rien n'a été modifié. Demandez une version à jour du patch\n",
};
/// The last message the catalogue holds.
const int kLastMessage = 48;

/// Message `n` with its placeholders filled in order.
inline std::string Msg(int n, const std::string& a = "", const std::string& b = "") {
  // There is no bounds check: n must lie between 0 and kLastMessage.
  std::string text = kMessage[n];
  // Pointers avoid copying the arguments, which outlive the call, defaults included.
  const std::string* values[] = {&a, &b};
  // Counts placeholders filled so far. The position decides which value is used, not the character
  // after the percent sign: Msg(9, "4", "120") gives "Correction de 4 octets à l'offset 120",
  // though both places are written %1.
  int next = 0;
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // The length test keeps a percent sign at the very end from being read as a placeholder, and
    // next < 2 keeps the index inside values; a third placeholder would be copied out as written.
    if (text[i] == '%' && i + 1 < text.size() && next < 2 &&
        (text[i + 1] == 's' || text[i + 1] == 'i' || text[i + 1] == '1')) {
      // Values go straight to the output and are not scanned again, so a %s inside a file name
      // stays as it is.
      out += *values[next++];
      // Steps onto the placeholder's second character, and the loop's own increment then passes
      // it. Without this, "%1" filled with 4 would come out as "41".
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Built at start-up from the strings above, so it must stay below kBanner and kSeparator.
inline const std::string kOpening = kBanner + kSeparator + Msg(2) + Msg(3);
/// What the take-back program shows before its work.
inline const std::string kTakeBackOpening = "zelQuorlamUnpatch v1.1\n" + kSeparator + Msg(30) + Msg(31) + kSeparator;
inline const std::string kCancelled = kSeparator + Msg(1) + kSeparator + Msg(5);
// Must stay above kNotFound, which copies it during initialisation.
inline const std::string kTargetPath = "Quorlam\\maps\\sp_dax_3.bsp";
// Message 6 ends in two newlines, so a blank line separates the path from the verdict. The text
// equals MapRefused(13).
inline const std::string kNotFound = kSeparator + Msg(6, kTargetPath) + Msg(13);
/// The map searched for and refused with message `n`.
inline std::string MapRefused(int n) { return kSeparator + Msg(6, kTargetPath) + Msg(n); }

}  // namespace zq_e2e

#endif
